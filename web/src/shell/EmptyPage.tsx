// The route table's empty page: what a page shows until its screen exists.

import { useTranslation } from "../preferences/i18n";
import { pageIcons } from "./navigation";
import { pageTitle, type Page } from "../shared/pages";

export function EmptyPage({ page }: { page: Page }) {
  const { t } = useTranslation();
  const Icon = pageIcons[page];
  return (
    <section className="grid flex-1 place-items-center p-8" aria-labelledby="empty-page-title" data-empty-page>
      <div className="flex max-w-sm flex-col items-center gap-3 text-center">
        <span className="grid h-14 w-14 place-items-center rounded-2xl bg-muted text-muted-foreground">
          <Icon className="h-6 w-6" aria-hidden />
        </span>
        <h2 id="empty-page-title" className="font-display text-xl font-semibold tracking-tight">
          {t(pageTitle(page))}
        </h2>
        <p className="text-sm text-muted-foreground">{t("This page is not available in this version of Eluvora yet.")}</p>
      </div>
    </section>
  );
}
