/*
 * Starts external programs through QProcess and wraps each one in a TQtProcess, which can be
 * polled for its end. Start hands ownership of the QProcess to the wrapper, and dropping the
 * wrapper does not stop the program.
 */
#include "platform/qt/QtProcess.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace vk27 {

namespace {

class TQtProcess final : public IProcess {
public:
    explicit TQtProcess(std::unique_ptr<QProcess> process) : Process(std::move(process)) {}

    ~TQtProcess() override
    {
        // QProcess kills a program that still runs when it goes; a program we no longer wait
        // for (the user's editor) is left running.
        if (Process->state() == QProcess::NotRunning)
            return;
        // Nobody owns the QProcess after release, so it deletes itself once finished arrives;
        // deleteLater needs an event loop for that.
        QProcess* running = Process.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    }

    bool HasEnded() override { return Process->state() == QProcess::NotRunning; }

private:
    std::unique_ptr<QProcess> Process;
};

} // namespace

std::unique_ptr<IProcess> TQtProcessLauncher::Start(const std::string& program,
                                                    const std::vector<std::string>& arguments)
{
    if (program.empty())
        return nullptr;
    auto process = std::make_unique<QProcess>();
    process->setProgram(QFile::decodeName(program.c_str()));
    QStringList list;
    for (const std::string& argument : arguments)
        list.append(QFile::decodeName(QByteArray(argument.data(), static_cast<qsizetype>(argument.size()))));
    process->setArguments(list);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QIODevice::ReadOnly);
    // Blocks for up to 10 seconds. On failure or timeout the local pointer deletes the QProcess
    // and the caller gets null.
    if (!process->waitForStarted(10000))
        return nullptr;
    return std::make_unique<TQtProcess>(std::move(process));
}

} // namespace vk27
