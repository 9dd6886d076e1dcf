// Settings › Help & feedback › Keyboard shortcuts.

import { useTranslation } from "../../preferences/i18n";
import { keyboardShortcuts } from "../settingsSections";
import { Row } from "./settingRows";

export function ShortcutsSection() {
  const { t } = useTranslation();
  return (
    <>
      <h4 className="text-xs font-semibold text-muted-foreground">{t("Quick access")}</h4>
      {keyboardShortcuts.map((shortcut) => (
        <Row key={shortcut.action} title={shortcut.action}>
          <kbd className="rounded-md border border-border bg-muted px-2 py-0.5 font-mono text-xs">{shortcut.keys}</kbd>
        </Row>
      ))}
      <p className="text-sm text-muted-foreground">{t("Audio shortcuts work while the player has focus. Inputs keep their normal editing shortcuts.")}</p>
    </>
  );
}
