#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace imagestrip {

// Decodes the strip's pictures on all cores and hands them to the user-interface thread one by
// one in the order of the files, as soon as each and all before it are ready, so the first
// pictures are shown while the rest still decode. The first file that cannot be decoded ends the
// loading: it is reported, and no later picture is handed over.
class TStripLoader : public QObject {
    Q_OBJECT

public:
    // decode runs on worker threads; it returns the picture or raises an error whose message
    // says why there is none.
    using TDecode = std::function<QImage(const QString& path)>;

    TStripLoader(QStringList paths, TDecode decode, QObject* parent = nullptr);
    // Stops the workers: they finish the file in hand and take no other.
    ~TStripLoader() override;

    bool Loading() const { return !FDone; }

signals:
    void Loaded(int index, const QImage& picture);
    void Failed(int index, const QString& message);
    // After the last picture, or after the failure.
    void Finished();

private:
    struct TResult {
        QImage picture;
        QString error;
    };

    void Work();
    void DecodeOne(int index);
    // On the user-interface thread: hands over what is ready in order.
    void Deliver();
    void Finish();

    const QStringList FPaths;
    const TDecode FDecode;
    std::atomic<int> FNext { 0 };
    std::atomic<bool> FStop { false };
    std::mutex FMutex;
    std::vector<std::optional<TResult>> FResults; // guarded by FMutex
    int FDelivered = 0; // user-interface thread only
    bool FDone = false;
    std::vector<std::jthread> FWorkers; // last: they start once everything above exists
};

} // namespace imagestrip
