// The Notes page as the route table shows it: loaded with the first visit, so the reader's
// start does not carry the editors.

import { lazy, Suspense } from "react";
import { NotesSwitch } from "./NotesSwitch";

const NotesPage = lazy(() => import("./NotesPage").then((module) => ({ default: module.NotesPage })));

export function NotesScreen({ active }: { active?: boolean }) {
  return (
    <Suspense fallback={null}>
      <NotesSwitch current="Notes" />
      <NotesPage active={active} />
    </Suspense>
  );
}
