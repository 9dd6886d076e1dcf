// The verse the passage study pane studies: its Bible, book, chapter and, once chosen, verse. Its
// own module so that the pane and the tools inside it share it without importing each other.
export interface StudyPosition {
  translationId: number;
  bookCode: string;
  chapter: number;
  verse?: string;
}
