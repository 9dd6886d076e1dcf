// What the notes backup and the study backup controls share: their button looks and the date in
// the names of the files they write.

export const buttonClass = "h-9 rounded-lg border border-border px-3 text-sm hover:bg-accent disabled:opacity-50";
export const primaryClass = "h-9 rounded-lg bg-primary px-3 text-sm text-primary-foreground disabled:opacity-50";
export const utcDate = (now = new Date()) => now.toISOString().slice(0, 10);
