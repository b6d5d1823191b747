#include "imagestrip/TStripLoader.h"

#include <QMetaObject>
#include <algorithm>
#include <exception>
#include <utility>

namespace imagestrip {

TStripLoader::TStripLoader(QStringList paths, TDecode decode, QObject* parent)
    : QObject(parent)
    , FPaths(std::move(paths))
    , FDecode(std::move(decode))
    , FResults(std::size_t(FPaths.size()))
{
    if (FPaths.isEmpty()) {
        // Still asynchronous, so that every caller sees the same order of events.
        QMetaObject::invokeMethod(this, &TStripLoader::Finish, Qt::QueuedConnection);
        return;
    }
    const int workers = std::clamp(int(std::thread::hardware_concurrency()), 1, int(FPaths.size()));
    for (int i = 0; i < workers; ++i)
        FWorkers.emplace_back([this] { Work(); });
}

TStripLoader::~TStripLoader()
{
    FStop = true;
    FWorkers.clear(); // joins; queued deliveries die with the object
}

// Each worker takes the next file still to do, so a large file holds up no one else's.
void TStripLoader::Work()
{
    for (int i = FNext++; i < FPaths.size() && !FStop; i = FNext++)
        DecodeOne(i);
}

void TStripLoader::DecodeOne(int index)
{
    TResult result;
    try {
        result.picture = FDecode(FPaths[index]);
    } catch (const std::exception& e) {
        // Kept for the user-interface thread: an exception must not leave a worker.
        result.error = QString::fromStdString(e.what());
    } catch (...) {
        result.error = QStringLiteral("Cannot read picture \"%1\"").arg(FPaths[index]);
    }
    {
        const std::lock_guard lock(FMutex);
        if (FStop)
            return; // nobody is going to show it
        FResults[std::size_t(index)] = std::move(result);
    }
    QMetaObject::invokeMethod(this, &TStripLoader::Deliver, Qt::QueuedConnection);
}

void TStripLoader::Deliver()
{
    while (!FDone && FDelivered < FPaths.size()) {
        TResult result;
        {
            const std::lock_guard lock(FMutex);
            std::optional<TResult>& slot = FResults[std::size_t(FDelivered)];
            if (!slot)
                return; // the next in order is still being decoded
            result = std::move(*slot);
            slot.reset();
        }
        const int index = FDelivered++;
        if (!result.error.isEmpty()) {
            {
                const std::lock_guard lock(FMutex);
                FStop = true;
                for (std::optional<TResult>& later : FResults)
                    later.reset(); // pictures after the failure are never shown
            }
            emit Failed(index, result.error);
            Finish();
            return;
        }
        emit Loaded(index, result.picture);
    }
    if (FDelivered == FPaths.size())
        Finish();
}

void TStripLoader::Finish()
{
    if (FDone)
        return;
    FDone = true;
    emit Finished();
}

} // namespace imagestrip
