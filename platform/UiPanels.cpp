// Panels and their tab pages: loading a layout panel's widget tree, showing it on the screen,
// titles, screenshots and files dropped on a window.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include "layout/PanelDefs.h"
#include "layout/PanelForms.h"
#include "platform/QtText.h"
#include "platform/RunTimeParts.h"
#include "platform/Serial.h"
#include "platform/UiRegistry.h"

static_assert(layout::qt::portRingEntries == serial::maxPorts, "the port ring lists every port number");

namespace ui {

using namespace detail;
using qt::qs;
using qt::ss;

int LoadPanel(int parentPanel, int layoutPanel) {
    if (!widgetsReady()) return -1;
    const layout::qt::PanelDef* def = layout::qt::findPanelDef(layoutPanel);
    if (!def) return -2;
    QWidget* root = layout::qt::createPanelWidget(layoutPanel);
    if (!root) return -3;
    if (Panel* parent = findPanel(parentPanel)) {
        root->setParent(parent->widget, def->dialog ? Qt::Dialog : Qt::Window);
    } else if (def->dialog) {
        root->setWindowFlags(Qt::Dialog);
    }
    root->setAttribute(Qt::WA_DeleteOnClose, false);

    auto panel = std::make_unique<Panel>();
    panel->handle = newHandle();
    panel->layoutPanel = layoutPanel;
    panel->parent = 0;
    panel->widget = root;
    resolveControls(*panel, root, def->controls);
    for (const auto& t : def->timers) {
        auto* timer = new QTimer(root);
        timer->setObjectName(QString::fromLatin1(t.name));
        timer->setInterval(t.intervalMs);
        Control c;
        c.object = timer;
        c.adapter = makeControlAdapter(timer);
        c.adapter->wire(panel->handle, t.id);
        panel->controls[t.id] = std::move(c);
        if (t.intervalMs > 0) timer->start();
    }
    relayEvents(panel->handle, 0, root);
    int handle = panel->handle;
    panel->pagesControl = def->pagesControl;
    std::vector<int> pageHandles;
    for (const auto& pageDef : def->pages) {
        auto* pageWidget = root->findChild<QWidget*>(QString::fromLatin1(pageDef.pageName));
        if (!pageWidget) wiringFault(std::string("no tab page \"") + pageDef.pageName + "\"");
        auto page = std::make_unique<Panel>();
        page->handle = newHandle();
        page->layoutPanel = pageDef.layoutPanel;
        page->parent = handle;
        page->widget = pageWidget ? pageWidget : root;
        resolveControls(*page, page->widget, pageDef.controls);
        pageHandles.push_back(page->handle);
        reg().panels[page->handle] = std::move(page);
    }
    panel->pages = pageHandles;
    reg().panels[handle] = std::move(panel);
    return handle;
}

namespace {

// A window opens inside the screen's free area, shrunk to it when the layout's size is larger,
// so that no control starts off-screen. Only on first showing: later the user's size stands.
void fitIntoScreen(QWidget* window, bool shown) {
    if (!window->isWindow() || window->property("fittedToScreen").toBool()) return;
    if (shown) window->setProperty("fittedToScreen", true);
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    // The frame (title bar, borders) is known once the window is shown. Before, a guess on the
    // large side: too small, and the window would be laid out and drawn a second time.
    QSize frame = window->frameGeometry().size() - window->size();
    if (!shown && frame.isEmpty()) {
        const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        frame = QSize(2 * border, 2 * border + window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    }
    const QSize size = window->size().boundedTo(free.size() - frame).expandedTo(window->minimumSizeHint());
    if (!shown) {
        // Only a size the layout gave, and only the size: the window system still places the
        // window, and one without a size of its own still gets its natural one at the show.
        if (window->testAttribute(Qt::WA_Resized) && size != window->size()) window->resize(size);
        return;
    }
    window->resize(size);
    QRect wanted(window->pos(), size + frame);
    if (wanted.right() > free.right()) wanted.moveRight(free.right());
    if (wanted.bottom() > free.bottom()) wanted.moveBottom(free.bottom());
    if (wanted.left() < free.left()) wanted.moveLeft(free.left());
    if (wanted.top() < free.top()) wanted.moveTop(free.top());
    window->move(wanted.topLeft());
}

}  // namespace

int DisplayPanel(int panel) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    // Fitted before the show as well, so that a window too big for the screen is laid out (and
    // its chart drawn) once at the size it will have; the frame is known only after the show.
    if (!p->widget->isVisible()) fitIntoScreen(p->widget, false);
    p->widget->show();
    fitIntoScreen(p->widget, true);
    p->widget->raise();
    p->widget->activateWindow();
    return 0;
}

int HidePanel(int panel) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    p->widget->hide();
    return 0;
}

int DiscardPanel(int panel) {
    auto it = reg().panels.find(panel);
    if (it == reg().panels.end()) return -1;
    std::unique_ptr<Panel> p = std::move(it->second);
    reg().panels.erase(it);
    for (int page : p->pages) reg().panels.erase(page);
    for (auto mit = reg().menuBars.begin(); mit != reg().menuBars.end();) {
        mit = mit->second->panel == panel ? reg().menuBars.erase(mit) : std::next(mit);
    }
    if (p->widget && p->parent == 0) {
        p->widget->hide();
        // Deleted later: the discard usually happens inside one of the panel's own callbacks.
        p->widget->deleteLater();
    }
    return 0;
}

bool PanelVisible(int panel) {
    Panel* p = lookUpPanel(panel);
    return p && p->widget->isVisible();
}

int SavePanelScreenshot(int panel, const std::string& path) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    return p->widget->grab().save(qs(path)) ? 0 : -2;
}

namespace {

class FileDropRelay : public QObject {
  public:
    FileDropRelay(std::function<void(const std::string&)> handler, QObject* parent)
        : QObject(parent), handler_(std::move(handler)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (!localFile(drag->mimeData()).isEmpty()) {
                    drag->acceptProposedAction();
                    return true;
                }
                return false;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const QString file = localFile(drop->mimeData());
                if (file.isEmpty()) return false;
                drop->acceptProposedAction();
                // After the drag has ended: the handler may ask a question in a modal dialog.
                const std::string path = ss(file);
                QTimer::singleShot(0, this, [this, path] { handler_(path); });
                return true;
            }
            default:
                return false;
        }
    }

  private:
    static QString localFile(const QMimeData* data) {
        if (data == nullptr || !data->hasUrls()) return {};
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) return url.toLocalFile();
        }
        return {};
    }

    std::function<void(const std::string&)> handler_;
};

}  // namespace

int SetFileDropHandler(int panel, std::function<void(const std::string& path)> handler) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    // By name: the relay has no meta-object of its own to be found by.
    const QString name = QStringLiteral("fileDropRelay");
    for (QObject* old : p->widget->findChildren<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        p->widget->removeEventFilter(old);
        delete old;
    }
    p->widget->setAcceptDrops(static_cast<bool>(handler));
    if (!handler) return 0;
    auto* relay = new FileDropRelay(std::move(handler), p->widget);
    relay->setObjectName(name);
    p->widget->installEventFilter(relay);
    return 0;
}

int SetPanelTitle(int panel, const std::string& title) {
    Panel* p = findPanel(panel);
    if (!p) return -1;
    p->widget->setWindowTitle(qs(title));
    return 0;
}

std::string GetPanelTitle(int panel) {
    Panel* p = findPanel(panel);
    return p ? ss(p->widget->windowTitle()) : std::string();
}

int GetPanelHandleFromTabPage(int panel, int tabControl, int pageIndex, int* pageHandle) {
    Panel* p = findPanel(panel);
    if (!p || tabControl != p->pagesControl || pageIndex < 0 ||
        pageIndex >= static_cast<int>(p->pages.size())) {
        return -1;
    }
    if (pageHandle) *pageHandle = p->pages[static_cast<size_t>(pageIndex)];
    return 0;
}

namespace {
QTabWidget* tabsOf(int panel, int tabControl) {
    return qobject_cast<QTabWidget*>(widgetOfControl(findControl(panel, tabControl)));
}
}  // namespace

int SetTabPageLabel(int panel, int tabControl, int pageIndex, const std::string& label) {
    QTabWidget* tabs = tabsOf(panel, tabControl);
    if (!tabs || pageIndex < 0 || pageIndex >= tabs->count()) return -1;
    tabs->setTabText(pageIndex, qs(label));
    return 0;
}

std::string GetTabPageLabel(int panel, int tabControl, int pageIndex) {
    QTabWidget* tabs = tabsOf(panel, tabControl);
    if (!tabs || pageIndex < 0 || pageIndex >= tabs->count()) return {};
    return ss(tabs->tabText(pageIndex));
}

int SetActiveTabPage(int panel, int tabControl, int pageIndex) {
    QTabWidget* tabs = tabsOf(panel, tabControl);
    if (!tabs || pageIndex < 0 || pageIndex >= tabs->count()) return -1;
    tabs->setCurrentIndex(pageIndex);
    return 0;
}

}  // namespace ui
