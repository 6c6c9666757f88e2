#pragma once
// The saved session record `session` and its file "session.dat".

namespace duster {

class App;

// Loads the session from the file named by `session_data_file`. A missing
// file, one that is not JSON (or nests too deep), or JSON that is not a
// record gives a fresh record (music, sound, notifications = the setting
// push_notifications), saved at once; a file that was there is first moved
// aside ("session.dat.bad") with a debug line. A record without `first_run` gets the current time and is
// saved again. Needs `utils`.
void load_session(App& app);

}  // namespace duster
