// How any failure becomes the text shown to the user: the native sentence, unchanged.

/** The failure's message when it is an error object, otherwise the failure as text. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}

/** The user's own cancellation of a phone file dialog; such failures are not shown. */
export function isUserCancellation(error: unknown): boolean {
  const text = errorText(error).toLowerCase();
  return text.includes("import cancelled") || text.includes("export cancelled");
}
