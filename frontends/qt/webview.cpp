/*
 * QtWebView makes its engine page only at the first navigate, through EngineEntry, which loads the
 * module at most once per process. Geometry, visibility and host are stored in the view and pushed
 * onto the page's widget by apply, so values set before the page exists still reach it. Load
 * results reach onLoadFinished either from the page's finished callback or from failLater, and
 * both check a weak pointer to alive_ so that a destroyed view gets no callback.
 */
#include "webview.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTimer>

#include "qt_platform.h"
#include "webengine/engine_page.h"

namespace zorvan::qt {
namespace {

// The module's entry, loaded once; null when the module is missing or does not load.
ZorvanWebEngineNewPage EngineEntry(const std::function<void(const std::string&)>& trace) {
    // tried also records a failure, so a missing module is attempted once; later calls return null
    // without retrying or tracing again.
    static bool tried = false;
    static ZorvanWebEngineNewPage entry = nullptr;
    if (tried) return entry;
    tried = true;
    const QString path = QCoreApplication::applicationDirPath() + "/zorvan-webengine.so";
    auto* lib = new QLibrary(path);  // kept loaded for the life of the program
    entry = reinterpret_cast<ZorvanWebEngineNewPage>(lib->resolve(ZORVAN_WEBENGINE_ENTRY));
    if (!entry && trace) trace("web engine not available: " + lib->errorString().toStdString());
    return entry;
}

}  // namespace

QtWebView::QtWebView(std::function<void(const std::string&)> trace) : trace_(std::move(trace)) {}

QtWebView::~QtWebView() = default;

void QtWebView::navigate(const std::string& url) {
    if (!page_) {
        if (auto entry = EngineEntry(trace_)) {
            page_.reset(entry(host_));
            // alive_ dies with the view, so a report that arrives after the view is destroyed
            // finds the weak pointer expired and is dropped.
            std::weak_ptr<int> alive = alive_;
            page_->finished = [this, alive](bool ok) {
                if (!alive.expired() && onLoadFinished) Delivery::run([&] { onLoadFinished(ok); });
            };
            // The new widget takes the host, rectangle and visibility that were set before it
            // existed.
            apply();
        }
    }
    if (!page_) {
        // Without an engine the failure is still delivered from the event loop, like a real failed
        // load, and never from inside navigate.
        failLater();
        return;
    }
    page_->load(QString::fromStdString(url));
}

void QtWebView::failLater() {
    std::weak_ptr<int> alive = alive_;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
        if (!alive.expired() && onLoadFinished) Delivery::run([&] { onLoadFinished(false); });
    });
}

void QtWebView::setGeometry(int left, int top, int width, int height) {
    rect_ = QRect(left, top, width, height);
    apply();
}

void QtWebView::setVisible(bool on) {
    visible_ = on;
    apply();
}

void QtWebView::raise() {
    if (page_) page_->widget()->raise();
}

void QtWebView::setHost(QWidget* host) {
    if (host_ == host) return;
    host_ = host;
    apply();
}

QWidget* QtWebView::widget() const { return page_ ? page_->widget() : nullptr; }

// Each property is touched only when it differs. The widget shows only when it is visible and has
// a host; host_ becomes null when the host widget is destroyed, which hides the view.
void QtWebView::apply() {
    if (!page_) return;
    QWidget* w = page_->widget();
    if (w->parentWidget() != host_.data()) w->setParent(host_);
    if (w->geometry() != rect_) w->setGeometry(rect_);
    const bool show = visible_ && host_;
    // isHidden() equal to show means the current state is the opposite of the wanted one, so only
    // then is setVisible called.
    if (w->isHidden() == show) w->setVisible(show);
}

std::unique_ptr<platform::WebView> QtWebViews::create() { return std::make_unique<QtWebView>(trace); }

}  // namespace zorvan::qt
