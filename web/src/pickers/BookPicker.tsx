// BookPicker: a translation's books by testament in tabs, or one flat list while searching (or
// when there is only one group). The owner renders each row.

import { useState, type ReactNode } from "react";
import { Tabs } from "@base-ui/react/tabs";
import type { Book } from "../native/types";
import { useTranslation } from "../preferences/i18n";
import { bookPickerView, initialTab, type BookGroupName } from "./bookGroups";

interface Props {
  books: readonly Book[];
  currentBook: string | null;
  query: string;
  renderRow: (book: Book) => ReactNode;
}

export function BookPicker({ books, currentBook, query, renderRow }: Props) {
  const { t } = useTranslation();
  const [chosen, setChosen] = useState<BookGroupName | null>(null);
  const view = bookPickerView(books, query);
  if (view.kind === "list") {
    if (view.books.length === 0) return <p className="px-2 py-6 text-center text-sm text-muted-foreground">{t("No matching books")}</p>;
    return <ul className="flex flex-col">{view.books.map((book) => <li key={book.code}>{renderRow(book)}</li>)}</ul>;
  }
  const tab = initialTab(view.groups, chosen, currentBook);
  return (
    <Tabs.Root value={tab} onValueChange={(value) => setChosen(value as BookGroupName)}>
      <Tabs.List aria-label={t("Testament")} className="mb-2 flex gap-1 rounded-lg bg-muted p-1">
        {view.groups.map((group) => (
          <Tabs.Tab key={group.name} value={group.name} className="h-7 flex-1 rounded-md px-2 text-xs font-medium text-muted-foreground data-[active]:bg-background data-[active]:text-foreground data-[active]:shadow-sm">
            {t(group.name)}
          </Tabs.Tab>
        ))}
      </Tabs.List>
      {view.groups.map((group) => (
        <Tabs.Panel key={group.name} value={group.name}>
          <ul className="flex flex-col">{group.books.map((book) => <li key={book.code}>{renderRow(book)}</li>)}</ul>
        </Tabs.Panel>
      ))}
    </Tabs.Root>
  );
}
