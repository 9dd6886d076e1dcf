// The stored study resources by name, which give resource tabs their titles and fill the
// workspace's picker: read when the workspace shows and whenever the picker opens.

import { useCallback, useEffect, useState } from "react";
import type { StudyResourceItem } from "../documents/studyResource";
import { getStudyResources } from "../native/commands";
import { errorText } from "../native/errors";

export function useResourceNames(active: boolean) {
  const [resources, setResources] = useState<StudyResourceItem[] | null>(null);
  const [resourcesError, setResourcesError] = useState("");
  const loadResources = useCallback(async () => {
    try {
      setResources(await getStudyResources<StudyResourceItem[]>());
      setResourcesError("");
    } catch (failure) {
      setResourcesError(errorText(failure));
    }
  }, []);
  useEffect(() => {
    if (active) void loadResources();
  }, [active, loadResources]);
  return { resources, resourcesError, loadResources };
}
