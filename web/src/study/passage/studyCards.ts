// The class names of the study pane's cards and buttons, shared by its parts.

export const card = "flex flex-col gap-2 rounded-xl border border-border p-3";
export const buttonClass = "h-8 rounded-lg bg-primary px-3 text-sm font-medium text-primary-foreground disabled:opacity-60";
