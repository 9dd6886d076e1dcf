// The Corvane page's place in the route table: its code (with the Markdown renderer) is loaded
// only when the page is first opened.

import { lazy, Suspense } from "react";
import { useTranslation } from "../preferences/i18n";

const CorvanePage = lazy(() => import("./CorvanePage"));

export function CorvaneRoute({ active }: { active: boolean }) {
  const { t } = useTranslation();
  return (
    <Suspense fallback={<p className="px-4 py-6 text-sm text-muted-foreground" role="status">{t("Opening the offline library…")}</p>}>
      <CorvanePage active={active} />
    </Suspense>
  );
}
