#pragma once
// Every program-wide global, hook and replaceable service of the platform, data and link folders,
// and the registry file, back at start-up state: on construction, so a test starts as the program
// does, and again on destruction, so nothing a test installed outlives it. The windows of the
// higher folders are not touched; their tests unload them.
//
// Construct it before anything that installs state (a pacer, a prompt responder, a clock, a link
// host, a window): as the first member of a fixture, or of a bench that fixtures hold. The
// regional settings in force at construction are kept, so that a test under either decimal
// separator starts as the program would on such a system; the destructor puts the system's back.
class ProgramStateGuard {
  public:
    ProgramStateGuard();
    ~ProgramStateGuard();
    ProgramStateGuard(const ProgramStateGuard&) = delete;
    ProgramStateGuard& operator=(const ProgramStateGuard&) = delete;
};
