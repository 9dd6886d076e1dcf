// A passage citation pressed in a note: checked, then handed to the editor's owner; its button
// reads "Opening passage…" until the owner has shown the passage or given up.

import { useCallback, useMemo, useRef, useState } from "react";
import { errorText } from "../native/errors";
import type { SavedPassage } from "../native/types";
import { useTranslation } from "../preferences/i18n";
import { checkPassageCitation } from "./noteDocument";
import type { PassageFollow } from "./passageFollow";

export function usePassageFollow(onPassage: ((citation: SavedPassage) => unknown) | undefined, setMessage: (text: string) => void): PassageFollow {
  const { t } = useTranslation();
  const [openingPassage, setOpeningPassage] = useState(false);
  const opening = useRef(false);
  const followPassage = useCallback(
    (attributes: Record<string, unknown>) => {
      if (opening.current) return;
      const citation = checkPassageCitation(attributes);
      if (!citation) {
        setMessage(t("This passage citation is invalid."));
        return;
      }
      opening.current = true;
      setOpeningPassage(true);
      Promise.resolve(onPassage?.(citation))
        .catch((error) => setMessage(errorText(error)))
        .finally(() => {
          opening.current = false;
          setOpeningPassage(false);
        });
    },
    [onPassage, setMessage, t],
  );
  return useMemo<PassageFollow>(() => ({ opening: openingPassage, follow: followPassage }), [openingPassage, followPassage]);
}
