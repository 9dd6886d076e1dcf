// The segmented control that switches the Notes page between all notes and sermon projects.

import { useTranslation } from "../preferences/i18n";
import { useShell } from "../shared/ShellContext";

export function NotesSwitch({ current }: { current: "Notes" | "Sermons" }) {
  const { t } = useTranslation();
  const shell = useShell();
  const item = (page: "Notes" | "Sermons", label: string) => (
    <button
      type="button"
      aria-pressed={current === page}
      className={`h-8 rounded-md px-3 text-sm font-medium ${current === page ? "bg-background shadow-sm" : "text-muted-foreground"}`}
      onClick={() => current !== page && shell.navigate(page)}
    >
      {t(label)}
    </button>
  );
  return (
    <div className="flex shrink-0 px-3 pt-3">
      <div role="group" aria-label={t("Notes")} className="inline-flex gap-1 rounded-lg bg-muted p-1">
        {item("Notes", "All notes")}
        {item("Sermons", "Sermons")}
      </div>
    </div>
  );
}
