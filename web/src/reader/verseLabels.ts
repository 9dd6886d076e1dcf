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

/** A verse label or range "a" / "a-b" (hyphen or en dash, numbers 1–999) as its first and last
 * number; null for any other label. */
function labelRange(label: string): [number, number] | null {
  const match = /^(\d{1,3})(?:[-–](\d{1,3}))?$/.exec(label);
  if (!match) return null;
  const first = Number(match[1]);
  const last = Number(match[2] ?? match[1]);
  return first >= 1 && last >= first ? [first, last] : null;
}

/** The labels of another chapter's `order` that hold the chosen verses: the same label where it
 * exists, else the labels whose numbers or ranges overlap a chosen number or range and together
 * cover every number of it. Null when a chosen label cannot be placed. */
export function placeVerseLabels(chosen: readonly string[], order: readonly string[]): string[] | null {
  const found: string[] = [];
  const take = (label: string) => {
    if (!found.includes(label)) found.push(label);
  };
  for (const label of chosen) {
    if (order.includes(label)) {
      take(label);
      continue;
    }
    const range = labelRange(label);
    if (!range) return null;
    const overlapping = order.filter((other) => {
      const own = labelRange(other);
      return own !== null && own[0] <= range[1] && own[1] >= range[0];
    });
    for (let n = range[0]; n <= range[1]; n++)
      if (!overlapping.some((other) => {
        const own = labelRange(other)!;
        return own[0] <= n && n <= own[1];
      })) return null;
    overlapping.forEach(take);
  }
  return found;
}
