// The session library's worker: one thread that owns every sign and server
// socket, runs the sign-ins and counts the seconds.
#pragma once

class CWinThread;

namespace quill::vantor {

class CVantorSessionManager;

// Started and running when this returns (null when it cannot start); the
// caller joins and deletes it.
CWinThread* StartVantorThread(CVantorSessionManager& manager);

}  // namespace quill::vantor
