// Save and Load Recovery Snapshot as the wizard runs them: the snapshot engine's file work, its
// refusal shown as an error message, and a loaded snapshot shown in the explorer.
#pragma once
#include <string>

namespace vesker {

struct ScanSession;
class DialogSurface;

// Writes the snapshot to the chosen path (extension rule applied). 1 written, 0 failed (the
// message has been shown).
int SaveSnapshot(ScanSession& session, DialogSurface& surface, const std::string& chosenPath);

// What to do with a snapshot taken from another drive than the open one.
enum class OtherDriveSnapshot { Ask, Refuse, Load };

// Reads a snapshot and shows it in the explorer. 1 loaded; 0 refused with a message shown and
// the session and the window as they were. A snapshot taken from another drive is loaded only
// when the user says so (Ask), never (Refuse) or anyway (Load).
int LoadSnapshot(ScanSession& session, DialogSurface& surface, const std::string& path,
                 OtherDriveSnapshot otherDrive = OtherDriveSnapshot::Ask);

} // namespace vesker
