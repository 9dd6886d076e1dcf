// Study resource files made by the end-to-end tests (PDFs written object by object) and the
// choosing of them in the resources panel's file chooser.

/** A PDF from numbered objects, with a correct cross-reference table. */
export function pdfFrom(objects) {
  const parts = [Buffer.from("%PDF-1.4\n")];
  const offsets = [];
  let length = parts[0].length;
  objects.forEach((body, index) => {
    offsets.push(length);
    const chunk = Buffer.concat([Buffer.from(`${index + 1} 0 obj\n`), Buffer.isBuffer(body) ? body : Buffer.from(body), Buffer.from("\nendobj\n")]);
    parts.push(chunk);
    length += chunk.length;
  });
  const xref = [`xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`, ...offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`)].join("");
  parts.push(Buffer.from(`${xref}trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${length}\n%%EOF\n`));
  return Buffer.concat(parts);
}

export function stream(dictionary, data) {
  return Buffer.concat([Buffer.from(`<< ${dictionary} /Length ${data.length} >>\nstream\n`), data, Buffer.from("\nendstream")]);
}

/** One page of Helvetica text, a line for each entry. */
export function textPdf(lines) {
  const content = lines.map((line, k) => `BT /F1 14 Tf 60 ${720 - k * 28} Td (${line}) Tj ET`).join("\n");
  return pdfFrom([
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
    stream("", Buffer.from(content)),
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ]);
}

/** Gives files to the study resources' file chooser, as a person choosing them would. */
export async function chooseFiles(app, files) {
  await app.run(
    "main",
    `const input = document.querySelector('input[type="file"][accept*=".epub"]');
     const transfer = new DataTransfer();
     for (const [name, data] of arguments[0]) transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
     input.files = transfer.files;
     input.dispatchEvent(new Event("change", { bubbles: true }));`,
    files.map(([name, bytes]) => [name, bytes.toString("base64")]),
  );
}
