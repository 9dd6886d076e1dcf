// A library with many highlights, made by SQL in a profile whose program is not running (or is
// idle): the benchmark and the end-to-end test of the Highlights page at a real library's size.
import { execFileSync } from "node:child_process";
import { join } from "node:path";

/** Highlights the first `count` verses of the library in the profile `home` (five colours in turn,
 * the newest last), replacing any highlights. A library with fewer verses gets copies of its
 * installed Bibles, each under its own name and abbreviation ("<name> (copy n)",
 * "<abbreviation>-<n>"), until it has enough. */
export function highlightVerses(home, count) {
  const library = join(home, ".local/share/org.eluvora.desktop/library.sqlite");
  const sql = (text) => execFileSync("sqlite3", ["-cmd", ".timeout 10000", library, text], { encoding: "utf8" }).trim();
  for (let copy = 1; Number(sql("SELECT count(*) FROM verses")) < count; copy += 1) {
    const originals = sql(`SELECT id FROM translations WHERE abbreviation NOT LIKE '%-%'`).split("\n").map(Number);
    for (const id of originals) {
      sql(`BEGIN;
        INSERT INTO translations(name, abbreviation, language, attribution, direction)
          SELECT name || ' (copy ${copy})', abbreviation || '-${copy}', language, attribution, direction FROM translations WHERE id = ${id};
        INSERT INTO books SELECT last_insert_rowid(), code, name, ordinal FROM books WHERE translation_id = ${id};
        INSERT INTO chapters SELECT (SELECT max(id) FROM translations), book_code, number, content FROM chapters WHERE translation_id = ${id};
        INSERT INTO verses SELECT (SELECT max(id) FROM translations), book_code, chapter, label, ordinal, text FROM verses WHERE translation_id = ${id};
        COMMIT;`);
    }
  }
  sql(`DELETE FROM highlights;
     INSERT INTO highlights(translation_id, book_code, chapter, verse, color, updated_at)
       SELECT translation_id, book_code, chapter, label,
              CASE ordinal % 5 WHEN 0 THEN 'yellow' WHEN 1 THEN 'green' WHEN 2 THEN 'blue' WHEN 3 THEN 'orange' ELSE 'pink' END,
              1700000000000 + ordinal
       FROM verses ORDER BY translation_id, book_code, chapter, ordinal LIMIT ${count};`);
}
