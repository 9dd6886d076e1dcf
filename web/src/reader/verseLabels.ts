// Verse-label lists: labels in the order given, runs of numbers each one greater than the last
// written as "first–last" (en dash), items joined with ", ".

export function verseLabelList(labels: readonly string[]): string {
  const items: string[] = [];
  let index = 0;
  while (index < labels.length) {
    const first = labels[index];
    let last = index;
    if (/^\d+$/.test(first)) {
      while (last + 1 < labels.length && /^\d+$/.test(labels[last + 1]) && Number(labels[last + 1]) === Number(labels[last]) + 1) last += 1;
    }
    items.push(last > index ? `${first}–${labels[last]}` : first);
    index = last + 1;
  }
  return items.join(", ");
}

/** "<book> <chapter>:<labels>". */
export function passageReference(bookName: string, chapter: number, labels: readonly string[]): string {
  return `${bookName} ${chapter}:${verseLabelList(labels)}`;
}
