// A stored study resource as the native side lists it and as it returns one in full. Its own
// module so that the panel and the views it opens share it without importing each other.
import type { ResourceDocument } from "./documentReader";

export interface StudyResourceItem {
  id: number;
  name: string;
  createdAt: number;
  format: "pdf" | "epub" | "text";
}

export interface StudyResourceFull extends StudyResourceItem {
  text: string;
  document?: ResourceDocument;
}
