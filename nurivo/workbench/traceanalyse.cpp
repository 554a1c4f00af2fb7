#include "workbench/traceanalyse.h"

#include "model/imgdef.h"
#include "model/pdata.h"
#include "model/startup.h"
#include "model/tracegrid.h"
#include "platform/message.h"
#include "render/imaging.h"
#include "render/kxdraw.h"
#include "shell/frmprogress.h"
#include "workbench/frmkxinput.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// One guarded step: an exception inside it is shown with the step's name and the analysis goes
// on with the next step.
void guarded(const char* step, const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::bad_alloc&) {
        showMessage(std::string(step) + ": メモリが不足しています");
    } catch (const std::exception& e) {
        showMessage(std::string(step) + ": " + e.what());
    }
}

// A reduction the imaging module refused is a failure of its step too, not a silent blank.
struct ReductionFailed : std::exception {
    const char* what() const noexcept override { return "縮小できませんでした"; }
};

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The recognised line work of a raster of w x h read into the trace grid, in the stages that
// the progress steps name: the reading, the grid, the ends. A failure of one ends the work with
// its message and the line work freed: segments without their ends would leave "端点認識"
// ticked with nothing to snap to, where a click away from a figure vertex is ignored.
std::vector<WorkBeside::Stage> lineWorkStages(const std::string& rvlPath, int w, int h)
{
    return {
        [rvlPath, w, h] {
            if (polyInit(w, h) == 0)
                return false;
            try {
                polyReadRvl(rvlPath, h);
            } catch (const std::bad_alloc&) {
                polyFree();
                showMessage("端点認識の線分を読み込めません（メモリ不足）。");
                return false;
            }
            return true;
        },
        [w, h] {
            polyGridFromBitmap(1, w, h);
            return polyGetGrid().made;
        },
        [] { return polyMarkVertices() != 0; },
    };
}

// The steps reported ahead of the stages of the line work.
void lineWorkStep(std::size_t stage)
{
    if (stage == 1)
        progressStep(4, "計算処理１実行中");
    else if (stage == 2)
        progressStep(5, "計算処理２実行中");
}

std::thread startThread(std::function<void()> body) { return std::thread(std::move(body)); }

BesideThreadStarter besideThreadStarter = startThread;

} // namespace

BesideThreadStarter setBesideThreadStarter(BesideThreadStarter starter)
{
    return std::exchange(besideThreadStarter, starter ? starter : startThread);
}

// The messages of a WorkBeside's work, on its thread; null on every other.
thread_local std::vector<std::string>* heldMessages = nullptr;

HoldMessagesBeside::HoldMessagesBeside()
{
    previous_ = setMessageSink([this](const std::string& text) {
        if (heldMessages != nullptr)
            heldMessages->push_back(text);
        else if (previous_)
            previous_(text);
        else
            std::fprintf(stderr, "%s\n", text.c_str());
    });
}

HoldMessagesBeside::~HoldMessagesBeside() { setMessageSink(std::move(previous_)); }

void runStages(const std::vector<WorkBeside::Stage>& stages, const WorkBeside::BeforeStage& before)
{
    for (std::size_t i = 0; i < stages.size(); ++i) {
        if (before)
            before(i);
        if (!stages[i]())
            return;
    }
}

WorkBeside::WorkBeside(std::function<void()> work)
    : stages_{[work = std::move(work)] {
          work();
          return true;
      }}
{
    start();
}

WorkBeside::WorkBeside(std::vector<Stage> stages) : stages_(std::move(stages)) { start(); }

void WorkBeside::start()
{
    outcomes_.resize(stages_.size());
    try {
        thread_ = besideThreadStarter([this] { run(); });
    } catch (const std::system_error&) {
        outcomes_.clear(); // no thread: the stages run in finish()
    } catch (const std::bad_alloc&) {
        outcomes_.clear();
    }
}

void WorkBeside::wait()
{
    if (thread_.joinable())
        thread_.join();
}

void WorkBeside::finish(const BeforeStage& before)
{
    wait();
    const std::vector<Stage> stages = std::exchange(stages_, {});
    if (outcomes_.empty()) {
        runStages(stages, before); // on this thread: its messages are shown as they come
        return;
    }
    const std::vector<Outcome> outcomes = std::exchange(outcomes_, {});
    for (std::size_t i = 0; i < outcomes.size() && outcomes[i].ran; ++i) {
        if (before)
            before(i);
        for (const std::string& m : outcomes[i].messages)
            showMessage(m);
        if (outcomes[i].failure)
            std::rethrow_exception(outcomes[i].failure);
        if (!outcomes[i].goOn)
            return;
    }
}

void WorkBeside::run()
{
    for (std::size_t i = 0; i < stages_.size(); ++i) {
        Outcome& o = outcomes_[i];
        o.ran = true;
        heldMessages = &o.messages;
        try {
            o.goOn = stages_[i]();
        } catch (...) {
            o.failure = std::current_exception();
            o.goOn = false;
        }
        heldMessages = nullptr;
        if (!o.goOn)
            break;
    }
}

void traceAnalyseInfo(KXDraw* drawing, int useTrace)
{
    if (drawing == nullptr)
        return;

    // 1. The four work bitmaps; any left from an earlier analysis of this drawing go first.
    inputFreeWorkBitmaps(drawing);
    drawing->loupeBmp = new Bitmap();
    drawing->rasterBmp = new Bitmap();
    drawing->halfBmp = new Bitmap();
    drawing->quarterBmp = new Bitmap();
    Bitmap& raster = *drawing->rasterBmp;
    const std::string imagePath = drawing->imgDef ? drawing->imgDef->imagePath : std::string();
    const bool useLines = useTrace == 1 && fileExists(drawing->rvlPath);

    // The figures, and the trace grid at the size that the raster's header gives, are read
    // while the raster decodes; their threads end before this returns. A raster that then
    // loads at another size, or not at all, has its grid made again at its step.
    HoldMessagesBeside hold;
    WorkBeside figures([drawing] {
        for (int i = 0; i < drawing->layerCount && i < KX_MAX_LAYERS; ++i) {
            if (drawing->pdata[i] != nullptr)
                drawing->pdata[i]->PD_LoadFile(drawing->zkiPath[i], i);
        }
    });
    int headerW = 0, headerH = 0;
    std::optional<WorkBeside> lines;
    if (useLines && imgGetFileSize(imagePath, headerW, headerH))
        lines.emplace(lineWorkStages(drawing->rvlPath, headerW, headerH));

    // 2. The placeholder fills the raster until the real one replaces it.
    imgLoadToBitmap(placeholderImagePath, raster);

    progressOpen(4, "トレース情報解析");

    // 4. A raster that cannot be loaded leaves the placeholder.
    progressStep(1, "Image処理１実行中");
    if (drawing->imgDef)
        imgLoadToBitmap(imagePath, raster);
    const int w = raster.width();
    const int h = raster.height();

    // The quarter first: the view opens at 1/8, drawn from it. The half is made when it is
    // first shown.
    guarded("Image処理２-２実行中", [&] {
        progressStep(2, "Image処理２-２実行中");
        if (!raster.isEmpty() && imgResizeForView(w / 4, h / 4, raster, *drawing->quarterBmp) == 0)
            throw ReductionFailed();
    });
    guarded("Image処理２-１実行中", [&] {
        progressStep(2, "Image処理２-１実行中");
        if (!raster.isEmpty() && imgResizeForViewDeferred("1/2縮小", w / 2, h / 2, raster, *drawing->halfBmp) == 0)
            throw ReductionFailed();
    });

    if (useLines) {
        progressStep(2, "Image処理２-３実行中");
        guarded("ワークファイル読込中", [&] {
            progressStep(3, "ワークファイル読込中");
            if (lines) {
                lines->wait();
                if (headerW != w || headerH != h)
                    lines.reset(); // a grid of a size not used: what it said or threw goes too
            }
            // Made beside the decode or now, the stages come out with their steps in order,
            // and a failure ends them where it happened. The grid only needs the raster's
            // size: no scratch bitmap is made.
            if (lines)
                lines->finish(lineWorkStep);
            else
                runStages(lineWorkStages(drawing->rvlPath, w, h), lineWorkStep);
        });
    } else {
        polyFree();
    }

    progressStep(4, "後処理");
    figures.finish();

    progressClose();
}
