/*
 * Builds the Qt objects in dependency order and hands raw pointers to them to InstallPlatform,
 * while TImpl keeps the ownership. Both constructors end in Start, which needs a QApplication to
 * exist by then; the destructor takes the chain down in reverse. References from the accessors are
 * valid only while the TQtPlatform lives.
 */
#include "platform/qt/QtPlatform.h"

#include "platform/qt/QtAdapter.h"
#include "platform/qt/QtProcess.h"
#include "platform/qt/QtPrompter.h"
#include "ui/framework/GenDef.h"

#include <QApplication>
#include <QFont>

namespace vk27 {

struct TQtPlatform::TImpl {
    std::unique_ptr<QApplication> Application;
    std::unique_ptr<TQtWindowAdapter> Adapter;
    std::unique_ptr<TQtPrompter> Prompter;
    std::unique_ptr<TQtProcessLauncher> Launcher;

    void Start()
    {
        // Fixed-pixel layouts were measured with this font.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        QApplication::setFont(font);
        Adapter = std::make_unique<TQtWindowAdapter>();
        Prompter = std::make_unique<TQtPrompter>(*Adapter);
        Launcher = std::make_unique<TQtProcessLauncher>();
        InstallPlatform(Adapter.get(), Prompter.get(), Launcher.get());
    }
};

TQtPlatform::TQtPlatform(int& argc, char** argv) : Impl(std::make_unique<TImpl>())
{
    // An application made elsewhere is not stored in Impl, so the destructor's reset leaves it
    // alone.
    if (QApplication::instance() == nullptr)
        Impl->Application = std::make_unique<QApplication>(argc, argv);
    Impl->Start();
}

TQtPlatform::TQtPlatform() : Impl(std::make_unique<TImpl>())
{
    Impl->Start();
}

TQtPlatform::~TQtPlatform()
{
    // Windows go while the framework can still answer their WM_DESTROY.
    Impl->Adapter->DestroyAll();
    // The installed pointers do not own anything, so they are cleared before the objects behind
    // them are deleted.
    InstallPlatform(nullptr, nullptr, nullptr);
    Impl->Launcher.reset();
    Impl->Prompter.reset();
    Impl->Adapter.reset();
    Impl->Application.reset();
}

IWindowAdapter& TQtPlatform::Adapter()
{
    return *Impl->Adapter;
}
IPrompter& TQtPlatform::Prompter()
{
    return *Impl->Prompter;
}
IProcessLauncher& TQtPlatform::Launcher()
{
    return *Impl->Launcher;
}

} // namespace vk27
