// Whether the study tools offer "Cross-references": only while there is something for it to do.
// That is while installed study data holds cross references (the library says so, through the
// shell's study data store), or while this build can download the treasury edition, whose card
// lives in that tool. A build whose study package holds no references and that has no treasury
// archive offers no tool that could only say that there are none.

import { useContext, useSyncExternalStore } from "react";
import { ShellStoresContext } from "../../shared/ShellStores";
import type { StudyToolName } from "../../shared/studyRequest";
import { editionAvailable, studyEditions } from "./studyData";

const treasuryOffered = studyEditions.some((edition) => edition.id === "tsk" && editionAvailable(edition));
const noSubscription = () => () => {};

const everyTool: readonly StudyToolName[] = ["strongs", "references", "commentaries", "compare"];
const withoutReferences = everyTool.filter((tool) => tool !== "references");

/** The study tools offered now (one of two lists, each always the same array). A study pane
 * shown outside the main window's shell has no library facts to go by and offers every tool. */
export function useStudyToolsOffered(): readonly StudyToolName[] {
  return useCrossReferencesOffered() ? everyTool : withoutReferences;
}

function useCrossReferencesOffered(): boolean {
  const stores = useContext(ShellStoresContext);
  const installed = useSyncExternalStore(
    stores ? stores.study.subscribe : noSubscription,
    () => (stores ? stores.study.getSnapshot().referencesInstalled : true),
  );
  return treasuryOffered || installed === true;
}
