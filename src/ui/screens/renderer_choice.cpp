#include "renderer_choice.h"

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

#ifdef Q_OS_LINUX
namespace {

// Linux lists every GPU that can render as /dev/dri/renderD*. Without one, Mesa draws OpenGL
// with its processor rasterizer: its code generator and caches cost the terminal more memory
// than the rest of the interface, for windows the software renderer draws just as well.
bool hasRenderingGpu()
{
    return !QDir(QStringLiteral("/dev/dri"))
                .entryList({QStringLiteral("renderD*")}, QDir::System)
                .isEmpty();
}

} // namespace
#endif

void chooseRenderer()
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND")
        || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (!hasRenderingGpu())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#endif
}
