// Loads what an opened drawing needs before the workbench or the print form shows it: the
// raster and its reductions, the recognised line work and the figure stores.
#pragma once
#include "platform/message.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class KXDraw;

// useTrace 1 also loads the recognised line work; any other value skips it.
void traceAnalyseInfo(KXDraw* drawing, int useTrace);

// While it lives, the messages given by the work of a WorkBeside are held back for its
// finish(); the messages of every other thread go where they went before. Made before the
// first WorkBeside and ended after the last.
class HoldMessagesBeside {
public:
    HoldMessagesBeside();
    ~HoldMessagesBeside();
    HoldMessagesBeside(const HoldMessagesBeside&) = delete;
    HoldMessagesBeside& operator=(const HoldMessagesBeside&) = delete;

private:
    MessageSink previous_;
};

// Starts the thread of a WorkBeside; throws std::system_error when no thread is to be had, as
// std::thread does. Tests put in one that refuses. Returns the starter it replaces.
using BesideThreadStarter = std::thread (*)(std::function<void()> body);
BesideThreadStarter setBesideThreadStarter(BesideThreadStarter starter);

// Work run on a thread of its own while the calling thread goes on (a raster decoding), in
// stages run in order. finish() waits for it and goes through the stages as if they ran there:
// for each one, what the caller reports ahead of it, then the messages it gave and what it
// threw, so that all of them come out at the step they belong to; the destructor only waits,
// dropping them. Without a thread to be had the stages run in finish(), one after another.
class WorkBeside {
public:
    // One stage; false ends the work after it (it has said why).
    using Stage = std::function<bool()>;
    // Called with a stage's index ahead of it.
    using BeforeStage = std::function<void(std::size_t stage)>;

    explicit WorkBeside(std::function<void()> work);
    explicit WorkBeside(std::vector<Stage> stages);
    ~WorkBeside() { wait(); }
    WorkBeside(const WorkBeside&) = delete;
    WorkBeside& operator=(const WorkBeside&) = delete;

    void wait();
    void finish(const BeforeStage& before = {});

private:
    struct Outcome {
        bool ran = false;
        bool goOn = true;
        std::vector<std::string> messages;
        std::exception_ptr failure;
    };

    void start();
    void run();

    std::vector<Stage> stages_;
    std::vector<Outcome> outcomes_; // one per stage, written by the thread until it is joined
    std::thread thread_;
};

// Runs the stages here in order, calling `before` ahead of each, until one returns false; what
// a stage throws goes on to the caller.
void runStages(const std::vector<WorkBeside::Stage>& stages, const WorkBeside::BeforeStage& before);
