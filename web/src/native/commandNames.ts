// The names of the commands the host answers: the page can send no other (`invoke` takes only
// these), and the dispatcher's test reads this list to check that each is routed, once. Some are
// answered on the phone only; the desktop answers them as the phone-only answers say.
export const COMMAND_NAMES = [
  "get_startup_state", "set_startup_stage", "finish_startup", "preview_startup_screen", "open_app_from_splash",
  "cancel_startup", "get_android_accessibility", "set_android_system_bars", "set_android_reader_fullscreen",
  "hide_android_keyboard", "pick_android_documents", "android_content_action", "android_audio", "android_reminder",
  "get_video_player_origin", "get_corvane_video_player_url", "set_video_player_catalog", "store_manages_updates",
  "get_library", "get_chapter", "save_reading_position", "get_reading_history", "clear_reading_history",
  "get_highlights", "set_highlight", "set_highlights", "search_bible", "search_study", "import_usx",
  "import_json_bible", "get_bible_catalog", "get_public_content_catalog", "remove_bible", "download_catalog_bible",
  "cancel_download", "get_notes", "save_note", "delete_note", "link_note_passage", "open_note_window",
  "focus_note_window", "show_note_source", "get_note_drafts", "autosave_note", "delete_note_draft", "get_notebooks",
  "save_notebook", "delete_notebook", "move_notes_to_notebook", "get_study_resources", "get_study_resource",
  "get_downloaded_commentary_books", "find_cited_pdf", "import_study_resources", "delete_study_resource",
  "get_passage_study", "get_passage_commentaries", "get_commentary_sources", "import_passage_commentaries",
  "remove_passage_commentaries", "get_step_lexicon", "download_study_resources", "download_passage_commentary",
  "get_media_library", "get_media_source", "get_audio_chapter", "download_audio_chapter", "download_audio_edition",
  "download_wordproject_audio_book", "import_media_file", "delete_media_file", "save_media_position",
  "get_android_audio_queue", "get_personal_library", "save_personal_item", "delete_personal_item",
  "get_daily_progress", "save_daily_progress", "save_export", "save_verse_card", "save_recovery_export",
  "get_storage_usage", "get_study_backup", "get_notes_backup", "restore_notes", "preview_study_restore",
  "restore_study", "check_app_update", "download_app_update", "open_app_update",
] as const;

export type CommandName = (typeof COMMAND_NAMES)[number];
