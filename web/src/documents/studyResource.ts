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

// The host's answers about study resources, for the bridge's table of answers.
declare module "../native/commandAnswers" {
  interface CommandAnswers {
    get_study_resources: StudyResourceItem[];
    get_study_resource: StudyResourceFull;
    import_study_resources: StudyResourceItem[];
  }
}
