// The engine module: pages over Qt WebEngine that treat every address as untrusted.
#include "engine_page.h"

#include <QAuthenticator>
#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QCoreApplication>

namespace zorvan::qt {
namespace {

bool WebScheme(const QUrl& url) {
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

// Every request of every page: the web's own schemes only, never a local file or a resource of the
// program.
class Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString s = info.requestUrl().scheme().toLower();
        static const QStringList allowed = {"http", "https", "ws", "wss", "data", "blob", "about"};
        if (!allowed.contains(s)) info.block(true);
    }
};

// The one profile of the program's pages: off the record (nothing on disk), downloads cancelled,
// no spell checking.
QWebEngineProfile* Profile() {
    static QPointer<QWebEngineProfile> profile;
    if (profile) return profile;
    profile = new QWebEngineProfile(QCoreApplication::instance());  // no storage name: off the record
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    profile->setUrlRequestInterceptor(new Interceptor(profile));
    QObject::connect(profile, &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    QWebEngineSettings* s = profile->settings();
    using S = QWebEngineSettings;
    for (auto off : {S::JavascriptCanOpenWindows, S::JavascriptCanAccessClipboard, S::JavascriptCanPaste,
                     S::LocalContentCanAccessRemoteUrls, S::LocalContentCanAccessFileUrls, S::PluginsEnabled,
                     S::FullScreenSupportEnabled, S::ScreenCaptureEnabled, S::FocusOnNavigationEnabled,
                     S::AllowRunningInsecureContent, S::AllowGeolocationOnInsecureOrigins,
                     S::AllowWindowActivationFromJavaScript, S::PdfViewerEnabled, S::NavigateOnDropEnabled,
                     S::HyperlinkAuditingEnabled, S::ErrorPageEnabled, S::LocalStorageEnabled, S::WebGLEnabled})
        s->setAttribute(off, false);
    s->setAttribute(S::WebRTCPublicInterfacesOnly, true);
    return profile;
}

class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, QObject* parent, std::function<void()> refused)
        : QWebEnginePage(profile, parent), refused_(std::move(refused)) {
        // No permission is ever granted.
        connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature f) {
            setFeaturePermission(origin, f, PermissionDeniedByUser);
        });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest r) { r.reject(); });
        connect(this, &QWebEnginePage::fullScreenRequested, this, [](QWebEngineFullScreenRequest r) { r.reject(); });
        connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest r) { r.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest r) { r.reject(); });
        // No credentials are given (an authenticator left empty cancels the request).
        connect(this, &QWebEnginePage::authenticationRequired, this,
                [](const QUrl&, QAuthenticator* a) { *a = QAuthenticator(); });
        connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
                [](const QUrl&, QAuthenticator* a, const QString&) { *a = QAuthenticator(); });
    }

protected:
    // The main page goes only to http and https addresses, also when it navigates itself; a refused
    // address counts as a navigation error. Frames inside may also hold the browser's own blank
    // and inline documents.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (WebScheme(url)) return true;
        if (isMainFrame) {
            refused_();
            return false;
        }
        const QString s = url.scheme().toLower();
        return s == QLatin1String("about") || s == QLatin1String("data") || s == QLatin1String("blob");
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    // No dialogs over the table, and no file picker.
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }

private:
    std::function<void()> refused_;
};

class PageImpl : public EnginePage {
public:
    explicit PageImpl(QWidget* parent) {
        view_ = new QWebEngineView(parent);
        page_ = new Page(Profile(), view_, [this] { report(false); });
        view_->setPage(page_);
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        view_->setAcceptDrops(false);
        QObject::connect(page_, &QWebEnginePage::loadingChanged, view_, [this](const QWebEngineLoadingInfo& info) {
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                // A page the engine handled itself (about:blank) is no page of the web either.
                report(WebScheme(info.url()) && !info.isErrorPage() &&
                       !(info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 400));
                break;
            case QWebEngineLoadingInfo::LoadFailedStatus: report(false); break;
            default: break;  // started, or stopped by a newer navigation
            }
        });
        QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, view_,
                         [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                             if (status != QWebEnginePage::NormalTerminationStatus) report(false);
                         });
    }
    ~PageImpl() override {
        // The page before its view, both before the profile.
        delete page_;
        delete view_;
    }
    QWidget* widget() override { return view_; }
    void load(const QString& url) override {
        const QUrl u(url, QUrl::StrictMode);
        if (!u.isValid() || !WebScheme(u)) {
            report(false);
            return;
        }
        page_->load(u);
    }

private:
    // Reports from the event loop, never from inside a call of the program.
    void report(bool ok) {
        QPointer<QWebEngineView> alive = view_;
        QTimer::singleShot(0, view_, [this, alive, ok] {
            if (alive && finished) finished(ok);
        });
    }
    QWebEngineView* view_ = nullptr;
    QWebEnginePage* page_ = nullptr;
};

}  // namespace
}  // namespace zorvan::qt

extern "C" Q_DECL_EXPORT zorvan::qt::EnginePage* zorvan_webengine_new_page(QWidget* parent) {
    return new zorvan::qt::PageImpl(parent);
}
