// The study backup as a person meets it in the real window (under Xvfb), each side beside the
// native commands it rests on, in turns within one run:
//  - backup: from the press of "Back up study" in Settings (the click event in the page) to the
//    screen's "Study backup saved", shown once save_export has written the file, against the
//    page calling the same two commands itself (get_study_backup for the outline, then
//    save_export with a bare envelope, the program writing the data into the file), both on the
//    page's clock;
//  - restore: from choosing the file in the file input to the restore preview shown with its
//    counts (the dialog's table there and its "Checking this backup…" status gone), against the page sending the same text to preview_study_restore itself (the upload
//    and the command, as the screen sends it).
// Beside the backup goes the native export itself (bench_study_backup's export form: the study
// data read and written to a file in a process of its own, on the same library), and for the page's
// backup and the export the peak resident memory each adds: the program's and the page's web
// process's high-water marks started again from their sizes before the press (each process's own
// peak; their sum is given).
// The profile holds 2,000 notes, 2,000 drafts, 20,000 highlights, 1,000 history records and 10
// documents of 1 MB (a file of some 25 MB), written into its library by SQL before the runs;
// "large" makes the documents 100 of 1.35 MB (a file of some 140 MB, near the backup's limit).
//
//   ELUVORA_BINARY=build/eluvora node bench/study_backup_page.mjs [runs] [large]
// (the native export is build/bench_study_backup: cmake --build build --target bench_study_backup)
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startApp } from "../tests/e2e/harness.mjs";

const runs = Number(process.argv[2] ?? 5);
const large = process.argv[3] === "large";
const exporter = process.env.ELUVORA_BENCH_EXPORT ?? "build/bench_study_backup";
if (!existsSync(exporter)) throw new Error(`${exporter} not found: cmake --build build --target bench_study_backup`);

// The program and its web processes (its children), with their resident sizes in bytes.
const statusBytes = (pid, field) => {
  const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((entry) => entry.startsWith(field));
  return line ? Number(line.split(/\s+/)[1]) * 1024 : 0;
};
const familyOf = (pid) => {
  const children = readdirSync("/proc").filter((name) => /^\d+$/.test(name)).filter((name) => {
    try {
      return readFileSync(`/proc/${name}/stat`, "utf8").replace(/^.*\) /, "").split(" ")[1] === String(pid);
    } catch {
      return false;
    }
  });
  return [String(pid), ...children];
};
// Starts every process's high-water mark again from its present size; the answer reads how far
// above that each went and sums it.
const peakWatch = (pids) => {
  const before = pids.map((pid) => {
    writeFileSync(`/proc/${pid}/clear_refs`, "5");
    return statusBytes(pid, "VmRSS:");
  });
  return () => pids.reduce((sum, pid, k) => sum + Math.max(0, statusBytes(pid, "VmHWM:") - before[k]), 0);
};
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const app = await startApp();
try {
  await app.waitFor(async () => (await app.labels()).join() === "main", { timeout: 60000, message: "only main left" });
  const library = await app.invoke("main", "get_library");
  const kjv = library.value.translations.find((translation) => translation.abbreviation === "KJV");
  const database = join(app.home, ".local/share/org.eluvora.desktop/library.sqlite");
  const fill = `
.timeout 10000
BEGIN;
INSERT INTO highlights SELECT translation_id, book_code, chapter, label, 'yellow', 1700000000000 + rowid
  FROM verses WHERE translation_id = ${kjv.id} ORDER BY rowid LIMIT 20000;
INSERT INTO reading_history SELECT translation_id, book_code, chapter, 1700000000000 + chapter
  FROM (SELECT DISTINCT translation_id, book_code, chapter FROM verses WHERE translation_id = ${kjv.id} LIMIT 1000);
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<2000)
  INSERT INTO notes(translation_id,book_code,chapter,verses,title,content,plain_text,created_at,updated_at,tags,notebook_id,link_key)
  SELECT NULL,NULL,NULL,'[]','Note '||k,
    '{"content":[{"content":[{"text":"Words of note '||k||' '||replace(hex(zeroblob(200)), '00', 'w ')||'","type":"text"}],"type":"paragraph"}],"type":"doc"}',
    'Words of note '||k,1700000000000+k,1700000000000+k,'[]',NULL,printf('%032x',k) FROM n;
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<2000)
  INSERT INTO note_drafts SELECT 'draft-'||k, NULL,
    '{"id":null,"position":null,"verses":[],"title":"Draft '||k||'","content":{"content":[{"type":"paragraph"}],"type":"doc"},"tags":[],"notebook_id":null}',
    1700000000000+k FROM n;
WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<${large ? 100 : 10})
  INSERT INTO study_resources(name,text,created_at,document) SELECT 'resource '||k||'.txt', replace(hex(zeroblob(${large ? 675000 : 500000})), '00', 'xx'), 1700000000000, NULL FROM n;
COMMIT;`;
  execFileSync("sqlite3", [database], { input: fill });
  await app.run("main", "window.location.reload()");
  await app.waitFor(async () => app.run("main", "return !!document.querySelector('[data-app-ready], main')"), { timeout: 60000, message: "the page again" });

  const downloads = join(app.home, "Downloads");
  const backups = () => readdirSync(downloads).filter((name) => name.startsWith("eluvora-study-"));
  const clear = () => {
    for (const name of readdirSync(downloads)) rmSync(join(downloads, name));
  };
  const openPrivacy = async () => {
    if (!(await app.run("main", "return !!document.querySelector('[data-settings]')"))) {
      await app.click("main", { xpath: "//button[@aria-label='Settings' or normalize-space()='Settings']" });
    }
    await app.click("main", { css: "[data-settings] button", text: "Privacy & data" });
    await app.waitFor(async () => app.run("main", "return !!document.querySelector('[data-study-backup]')"), { timeout: 30000, message: "the backup controls" });
  };

  // Runs the body (which may await; its argument is named argument) in the page and answers its time.
  const timedInPage = async (body, argument = null) => {
    const answer = await app.runAsync(
      "main",
      `const [argument, done] = arguments;
       const start = performance.now();
       (async () => { ${body} })().then(() => done({ ms: performance.now() - start }), (error) => done({ error: String(error && error.message || error) }));`,
      argument,
    );
    if (answer.error) throw new Error(answer.error);
    return answer.ms;
  };

  const page = { backup: [], restore: [] };
  const floor = { backup: [], restore: [] };
  const native = { ms: [], peak: [] };
  const pagePeak = [];
  const exported = join(app.home, "native-export.json");
  let size = 0;
  let text = null;
  // Each side of a pair goes first in every other run: the first command after a backup's
  // writes is slower than the one after it, whichever side it is.
  const sides = {
    pageBackup: async () => {
      // The page's own backup, on the page's clock as the commands alone are: from the press
      // (the click event reaching the page) to the screen saying "Study backup saved", which it
      // does once save_export has answered, the file written. The harness's way of pressing
      // (finding and hit-testing the button, the synthetic pointer events) comes before the
      // click and is not the screen's.
      clear();
      await openPrivacy();
      await app.run(
        "main",
        `window.__backupShown = null;
         let pressed = null;
         document.addEventListener("click", () => { pressed = performance.now(); }, { capture: true, once: true });
         const observer = new MutationObserver((records) => {
           if (pressed === null) return;
           for (const record of records)
             for (const node of record.addedNodes)
               if (node.textContent && node.textContent.includes("Study backup saved")) {
                 window.__backupShown = performance.now() - pressed;
                 observer.disconnect();
                 return;
               }
         });
         observer.observe(document.body, { childList: true, subtree: true });
         return true;`,
      );
      const peak = peakWatch(familyOf(app.pid));
      await app.click("main", { css: "[data-study-backup] button", text: "Back up study" });
      page.backup.push(await app.waitFor(async () => app.run("main", "return window.__backupShown"), { timeout: 60000, interval: 20, message: "the saved notification" }));
      pagePeak.push(peak());
      // The file is there and whole (not timed).
      const file = backups()[0];
      if (!file) throw new Error("no backup in Downloads");
      text = readFileSync(join(downloads, file), "utf8");
      JSON.parse(text);
      size = Buffer.byteLength(text);
      if (process.env.KEEP_BACKUP) writeFileSync(process.env.KEEP_BACKUP, text);
    },
    floorBackup: async () => {
      // The same native commands called by the page alone.
      clear();
      floor.backup.push(
        await timedInPage(
          `const outline = await window.eluvora.invoke("get_study_backup", { outline: true });
           const envelope = JSON.stringify({ format: "eluvora-study", version: outline.version, backupId: crypto.randomUUID(), workspaces: { saved: [], last: null } });
           await window.eluvora.invoke("save_export", { name: "eluvora-study-floor.json", studyBackup: envelope, outline: JSON.stringify(outline) });`,
        ),
      );

    },
    nativeExport: async () => {
      const answer = JSON.parse(execFileSync(exporter, ["export", database, exported], { encoding: "utf8" }));
      native.ms.push(answer.ms);
      native.peak.push(answer.peakBytes);
      rmSync(exported);
    },
    pageRestore: async () => {
      // Choosing the file, to the preview. The file is made in the page first (handing the text to
      // the page is the harness's cost, not the screen's); the clock is the page's own, from the
      // input's change to the preview's first appearance.
      await app.run("main", "window.__backupFile = new File([arguments[0]], 'backup.json', { type: 'application/json' }); return true", text);
      await app.run(
        "main",
        `window.__previewShown = null;
         const input = document.querySelector('input[aria-label="Choose study backup"]');
         const transfer = new DataTransfer();
         transfer.items.add(window.__backupFile);
         input.files = transfer.files;
         const observer = new MutationObserver(() => {
           // The preview's counts are shown: the dialog's table is there and its "Checking this
           // backup…" status is gone.
           if (document.querySelector('[data-restore-preview]') && !document.querySelector('[data-study-restore] [role=status]')) { window.__previewShown = performance.now() - chosen; observer.disconnect(); }
         });
         observer.observe(document.body, { childList: true, subtree: true });
         const chosen = performance.now();
         input.dispatchEvent(new Event("change", { bubbles: true }));`,
      );
      try {
        page.restore.push(await app.waitFor(async () => app.run("main", "return window.__previewShown"), { timeout: 60000, interval: 20, message: "the preview" }));
      } catch (error) {
        await app.screenshot("study-backup-page-no-preview");
        console.log(await app.run("main", "return document.querySelector('[data-study-backup]')?.textContent ?? document.body.textContent.slice(0, 400)"));
        throw error;
      }
      await app.click("main", { css: "[data-study-restore] button", text: "Cancel" });

    },
    floorRestore: async () => {
      floor.restore.push(
        await timedInPage(
          `const issued = await window.eluvora.upload.begin("preview_study_restore");
           const response = await fetch(issued.url, { method: "PUT", body: new TextEncoder().encode(argument) });
           if (!response.ok) throw new Error(await response.text());
           await window.eluvora.invoke("preview_study_restore", { upload: issued.token });`,
          text,
        ),
      );
    },
  };
  for (let run = 0; run < runs; run++) {
    const order = run % 2 === 0 ? ["pageBackup", "floorBackup", "nativeExport", "pageRestore", "floorRestore"] : ["nativeExport", "floorBackup", "pageBackup", "floorRestore", "pageRestore"];
    for (const side of order) await sides[side]();
    console.log(`run ${run + 1}: backup ${Math.round(page.backup.at(-1))} ms, peak +${(pagePeak.at(-1) / 1e6).toFixed(0)} MB (commands ${Math.round(floor.backup.at(-1))} ms, native export ${Math.round(native.ms.at(-1))} ms, peak +${(native.peak.at(-1) / 1e6).toFixed(0)} MB), restore preview ${Math.round(page.restore.at(-1))} ms (commands ${Math.round(floor.restore.at(-1))} ms)`);
  }
  const line = (name) =>
    `${name}: page ${Math.round(median(page[name]))} ms, commands alone ${Math.round(median(floor[name]))} ms, ratio ${(median(page[name]) / median(floor[name])).toFixed(2)}×`;
  console.log(`file ${(size / 1e6).toFixed(1)} MB, ${runs} runs, medians`);
  console.log(line("backup"));
  console.log(
    `backup beside the native export: page ${Math.round(median(page.backup))} ms, native export ${Math.round(median(native.ms))} ms, ratio ${(median(page.backup) / median(native.ms)).toFixed(2)}×; ` +
      `peak memory page ${(median(pagePeak) / 1e6).toFixed(0)} MB (${(median(pagePeak) / size).toFixed(2)}× the file), native ${(median(native.peak) / 1e6).toFixed(0)} MB (${(median(native.peak) / size).toFixed(2)}×)`,
  );
  console.log(line("restore"));
} finally {
  await app.stop();
}
