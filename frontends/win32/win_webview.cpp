/*
 * Embeds the system's browser control in a child window of a host window and turns its events into
 * one load report per navigation. The first navigate calls make, which initialises OLE, creates
 * the hidden child window, gives the control a WebSite as its client site, activates it in place
 * and registers the site as the sink of DWebBrowserEvents2. WebSite::Invoke passes main-frame and
 * subframe events to beforeNavigate, navigateError and documentComplete, which decide whether a
 * load succeeded and call finish. finish reports through the posted callback, at most once per
 * navigation. Geometry and visibility are stored first and pushed to the window and control by
 * apply, which does nothing until the window exists.
 */
#include "win_webview.h"

#include <exdispid.h>
#include <mshtmhst.h>
#include <ocidl.h>

#include "ui/webbrowser.h"
#include "win_text.h"

namespace zorvan::win {
namespace {

// The class of the child window that holds the control; RegisterHostClass registers it and make
// creates the window with it.
constexpr wchar_t kHostClass[] = L"ZorvanWebView";

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // The control paints its whole window; the host never needs its background erased.
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcW(hwnd, msg, w, l);
}

// The static flag is set before RegisterClassW is called, so every later call returns at once,
// whatever the first registration returned.
void RegisterHostClass() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
}

// Follows by-reference variant wrappers down to a BSTR, given by value or by reference. A null
// variant, a null BSTR or any other type gives an empty string, so an unexpected argument becomes
// an empty URL rather than a crash.
std::string Narrow(const VARIANT* v) {
    if (!v) return "";
    if (v->vt == (VT_BYREF | VT_VARIANT)) return Narrow(v->pvarVal);
    if (v->vt == VT_BSTR && v->bstrVal) return Utf8(v->bstrVal);
    if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal && *v->pbstrVal) return Utf8(*v->pbstrVal);
    return "";
}

// Reads a 32-bit integer held directly, by reference or inside a by-reference variant; anything
// else, including a null pointer, gives 0.
long Long(const VARIANT* v) {
    if (!v) return 0;
    if (v->vt == (VT_BYREF | VT_VARIANT)) return Long(v->pvarVal);
    if (v->vt == VT_I4 || v->vt == VT_INT) return v->lVal;
    if (v->vt == (VT_BYREF | VT_I4)) return v->plVal ? *v->plVal : 0;
    return 0;
}

// Returns the interface pointer the variant holds without adding a reference, so the caller must
// not release it; other types give null.
IUnknown* Object(const VARIANT* v) {
    if (!v) return nullptr;
    if (v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) return v->punkVal;
    if (v->vt == (VT_BYREF | VT_DISPATCH) && v->ppdispVal) return *v->ppdispVal;
    return nullptr;
}

// Only a by-reference VARIANT_BOOL can carry the cancel answer back to the control; a missing or
// differently typed argument leaves the event uncancelled.
void Cancel(const VARIANT* v) {
    if (v && v->vt == (VT_BYREF | VT_BOOL) && v->pboolVal) *v->pboolVal = VARIANT_TRUE;
}

}  // namespace

// The container's side of the embedding: the client site and in-place site the control asks its
// place and window from, the frame it may ask for menus and borders (it gets none), the host
// handler that turns the context menu and the page's own dialogs off, and the sink of the control's
// events.
class WebSite : public IOleClientSite,
                public IOleInPlaceSite,
                public IOleInPlaceFrame,
                public IDocHostUIHandler,
                public IDispatch {
public:
    // view_ is a plain back pointer. detach clears it, so an event arriving after the view is gone
    // reaches none of its methods.
    explicit WebSite(WinWebView* view) : view_(view) {}
    void detach() { view_ = nullptr; }
    // The child window the control lives in; both GetWindow and GetWindowContext hand it out.
    HWND hwnd = nullptr;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        // Every interface returned is a base of this one object and shares refs_. IUnknown maps to
        // the client-site base, so identity comparisons stay stable, and DWebBrowserEvents2 maps
        // to the IDispatch base, so the connection point accepts this object as the event sink.
        if (!out) return E_POINTER;
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
        else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
        else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame) *out = static_cast<IOleInPlaceFrame*>(this);
        else if (riid == IID_IDocHostUIHandler) *out = static_cast<IDocHostUIHandler*>(this);
        else if (riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) *out = static_cast<IDispatch*>(this);
        else return E_NOINTERFACE;
        // A successful query adds a reference that the caller releases.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    // The last Release deletes the object; the destructor is private, so Release is the only way
    // to free it.
    STDMETHODIMP_(ULONG) Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    // There is no container object, so the control gets null and E_NOINTERFACE.
    STDMETHODIMP GetContainer(IOleContainer** c) override {
        if (c) *c = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (both the in-place site and the frame)
    STDMETHODIMP GetWindow(HWND* out) override {
        // IOleInPlaceSite and IOleInPlaceFrame both derive from IOleWindow, so this single
        // override answers for both with the child window.
        if (!out) return E_POINTER;
        *out = hwnd;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    // The frame is this same object, with a reference added for the caller. There is no document
    // window. Position and clip are the whole client area of the child window, starting at its
    // origin: a 300 by 200 view gives {0, 0, 300, 200}.
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                                  LPOLEINPLACEFRAMEINFO info) override {
        if (frame) {
            *frame = this;
            AddRef();
        }
        if (doc) *doc = nullptr;
        // Before the window exists the control is given an empty rectangle.
        RECT r{0, 0, 0, 0};
        if (hwnd) GetClientRect(hwnd, &r);
        if (pos) *pos = r;
        if (clip) *clip = r;
        if (info) {
            info->fMDIApp = FALSE;
            info->hwndFrame = hwnd;
            info->haccel = nullptr;
            info->cAccelEntries = 0;
        }
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow, IOleInPlaceFrame: no borders, menus or status line to give.
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE: the frame has no accelerators, so the key stays with the control.
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDocHostUIHandler
    // The page's context menu is answered for, so none shows.
    STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
        if (!info) return E_POINTER;
        // dwFlags is assigned rather than combined, so any flags the control filled in beforehand
        // are replaced by these.
        info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_NO3DOUTERBORDER | DOCHOSTUIFLAG_DISABLE_HELP_MENU |
                        DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_LOCAL_MACHINE_ACCESS_CHECK;
        info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
        return S_OK;
    }
    STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                        IOleInPlaceUIWindow*) override {
        return S_OK;
    }
    STDMETHODIMP HideUI() override { return S_OK; }
    STDMETHODIMP UpdateUI() override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    // S_FALSE leaves every key to the control's own handling.
    STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override {
        if (key) *key = nullptr;
        return E_NOTIMPL;
    }
    // Nothing may be dropped onto the page.
    STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    // The page's scripts get no external object.
    STDMETHODIMP GetExternal(IDispatch** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    // A null result with S_FALSE makes the control use the URL unchanged.
    STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
        if (out) *out = nullptr;
        return S_FALSE;
    }
    // The data object passes through without being replaced.
    STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override {
        if (out) *out = nullptr;
        return S_FALSE;
    }

    // IDispatch: the control's events (DWebBrowserEvents2). Arguments arrive last first.
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        if (n) *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // rgvarg holds the arguments in reverse order, so arg counts from the first declared
    // parameter. With BeforeNavigate2's seven arguments, arg(1), the URL, is rgvarg[5] and arg(6),
    // the cancel flag, is rgvarg[0]. A missing argument yields null, which the helper functions
    // read as empty, 0 or no object. Invoke always returns S_OK.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
        if (!p) return S_OK;
        const UINT n = p->cArgs;
        auto arg = [&](UINT fromFirst) -> const VARIANT* { return fromFirst < n ? &p->rgvarg[n - 1 - fromFirst] : nullptr; };
        switch (id) {
        case DISPID_BEFORENAVIGATE2:  // frame, URL, flags, target, post data, headers, cancel
            // The navigation is cancelled only when the view refuses it; once the site is
            // detached, every navigation proceeds.
            if (view_ && !view_->beforeNavigate(view_->isMainFrame(Object(arg(0))), Narrow(arg(1)))) Cancel(arg(6));
            break;
        case DISPID_NAVIGATEERROR:  // frame, URL, target, status, cancel
            if (view_) view_->navigateError(view_->isMainFrame(Object(arg(0))), Narrow(arg(1)), Long(arg(3)));
            // The cancel is applied even when the site is detached, because it does not depend on
            // view_.
            Cancel(arg(4));  // no error page: the view is hidden anyway
            break;
        case DISPID_DOCUMENTCOMPLETE:  // frame, URL
            if (view_) view_->documentComplete(view_->isMainFrame(Object(arg(0))), Narrow(arg(1)));
            break;
        case DISPID_NEWWINDOW2:  // frame out, cancel
            // Every request for a new window is cancelled, in both event forms; here the cancel
            // flag is the second argument.
            Cancel(arg(1));
            break;
        case DISPID_NEWWINDOW3:  // frame out, cancel, flags, context URL, URL
            Cancel(arg(1));
            break;
        case DISPID_FILEDOWNLOAD:  // active document, cancel
            // The cancel is skipped only when the first argument is a true VT_BOOL, which marks an
            // active document the control displays itself; every other file download is cancelled.
            if (!(arg(0) && arg(0)->vt == VT_BOOL && arg(0)->boolVal)) Cancel(arg(1));
            break;
        default: break;
        }
        return S_OK;
    }

private:
    virtual ~WebSite() = default;
    WinWebView* view_;
    // This count is the creator's reference: make keeps it in site_, and the destructor gives it
    // up after detach.
    ULONG refs_ = 1;
};

// ---------------------------------------------------------------------------------------------

WinWebView::WinWebView(HWND host, std::function<void(std::function<void()>)> post,
                       std::function<void(const std::string&)> trace)
    : post_(std::move(post)), trace_(std::move(trace)), host_(host) {}

// The steps run in order. Stop and Unadvise end event delivery. The browser interface is released.
// Close and SetClientSite(nullptr) make the control let go of the site. Detach runs before the
// final Release of the site, so a call that is still pending finds no view. The window is
// destroyed last because the control lives in it.
WinWebView::~WinWebView() {
    if (browser_) {
        browser_->Stop();
        // cookie_ is nonzero only when Advise succeeded in make.
        if (cookie_) {
            IConnectionPointContainer* cpc = nullptr;
            if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)))) {
                IConnectionPoint* cp = nullptr;
                if (SUCCEEDED(cpc->FindConnectionPoint(DIID_DWebBrowserEvents2, &cp))) {
                    cp->Unadvise(cookie_);
                    cp->Release();
                }
                cpc->Release();
            }
        }
        browser_->Release();
    }
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_->Release();
    }
    if (site_) {
        site_->detach();
        site_->Release();
    }
    if (window_) DestroyWindow(window_);
}

bool WinWebView::make() {
    // tried_ is set before any step, so a failed setup is never attempted again and later calls
    // only report whether browser_ was set. Anything created before a failure stays in the members
    // for the destructor to free.
    if (tried_) return browser_ != nullptr;
    tried_ = true;
    auto fail = [this](const std::string& why) {
        why_ = why;
        if (trace_) trace_("web view: no browser control: " + why);
        return false;
    };
    if (!host_) return fail("no window to show in");
    // In-place activation needs OLE on this thread (a second call only counts up).
    HRESULT hr = OleInitialize(nullptr);
    if (FAILED(hr)) return fail("OLE not available");
    RegisterHostClass();
    // There is no WS_VISIBLE: the window starts hidden at the stored geometry, and apply shows it
    // only once browser_ is set.
    window_ = CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rect_.left, rect_.top,
                              rect_.right - rect_.left, rect_.bottom - rect_.top, host_, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!window_) return fail("no child window");
    site_ = new WebSite(this);
    site_->hwnd = window_;
    hr = CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, reinterpret_cast<void**>(&object_));
    if (FAILED(hr) || !object_) {
        object_ = nullptr;
        return fail("the browser control is not installed");
    }
    // The site gains a reference from the control here; the destructor removes it with
    // SetClientSite(nullptr).
    if (FAILED(object_->SetClientSite(site_))) return fail("the control refused its site");
    // The rectangle is relative to the child window because the control fills that window.
    RECT r{0, 0, rect_.right - rect_.left, rect_.bottom - rect_.top};
    hr = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, window_, &r);
    if (FAILED(hr)) return fail("the control cannot be activated in place");
    IWebBrowser2* browser = nullptr;
    if (FAILED(object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) || !browser)
        return fail("the control has no browser interface");
    // The page shows no dialogs of its own (script errors, certificate questions): it fails instead.
    browser->put_Silent(VARIANT_TRUE);
    // The control accepts no dropped files and is not registered as a top-level browser that other
    // windows could target.
    browser->put_RegisterAsDropTarget(VARIANT_FALSE);
    browser->put_RegisterAsBrowser(VARIANT_FALSE);
    IConnectionPointContainer* cpc = nullptr;
    if (SUCCEEDED(browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)))) {
        IConnectionPoint* cp = nullptr;
        if (SUCCEEDED(cpc->FindConnectionPoint(DIID_DWebBrowserEvents2, &cp))) {
            // Advise stores the site as the event sink and leaves cookie_ at 0 if it fails.
            cp->Advise(static_cast<IDispatch*>(site_), &cookie_);
            cp->Release();
        }
        cpc->Release();
    }
    // Without events no load could ever be reported, so a control that takes no sink counts as a
    // failure; browser_ stays null.
    if (!cookie_) {
        browser->Release();
        return fail("the control sends no events");
    }
    // browser_ is set only after every step has succeeded; live and apply rely on this.
    browser_ = browser;
    // Pushes the geometry and visibility that were set before the control existed.
    apply();
    return true;
}

void WinWebView::navigate(const std::string& url) {
    // Clearing reported_ lets this navigation report exactly once. If the control cannot be made,
    // the failure is reported through finish. Otherwise the report comes from the control's
    // events, unless Navigate itself fails.
    reported_ = false;
    if (!make()) {
        finish(false);
        return;
    }
    // One empty VARIANT stands for all four optional arguments: flags, target frame, post data and
    // headers.
    VARIANT empty;
    VariantInit(&empty);
    BSTR address = SysAllocString(Wide(url).c_str());
    HRESULT hr = browser_->Navigate(address, &empty, &empty, &empty, &empty);
    SysFreeString(address);
    if (FAILED(hr)) {
        if (trace_) trace_("web view: navigation not started: " + url);
        finish(false);
    }
}

// COM pointers to one object can differ by interface, so both sides are compared as IUnknown. The
// main frame's dispatch is the browser itself. The references taken by QueryInterface are released
// before returning.
bool WinWebView::isMainFrame(IUnknown* frame) const {
    if (!frame || !browser_) return false;
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    browser_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    const bool same = a && a == b;
    if (a) a->Release();
    if (b) b->Release();
    return same;
}

bool WinWebView::beforeNavigate(bool mainFrame, const std::string& url) {
    if (!mainFrame) {
        // Frames of a page may show web pages and inline content, never local files or programs.
        const bool web = ui::WebAddressAllowed(url) || url.rfind("about:", 0) == 0 || url.rfind("data:", 0) == 0;
        if (!web && trace_) trace_("web view: frame refused: " + url);
        return web;
    }
    // A script link runs in the page that is there: no navigation.
    if (url.size() >= 11 && _strnicmp(url.c_str(), "javascript:", 11) == 0) return true;
    if (!ui::WebAddressAllowed(url)) {
        if (trace_) trace_("web view: navigation refused: " + url);
        // reported_ is cleared so the refusal is reported even after the previous page already
        // reported; a click on a file: link on a loaded page gives onLoadFinished(false).
        reported_ = false;
        finish(false);
        return false;
    }
    // A new main page: its own load is reported.
    reported_ = false;
    // Focus is recorded only when it is outside the view, so documentComplete never "returns"
    // focus into the view itself.
    HWND focus = GetFocus();
    focusBefore_ = inside(focus) ? nullptr : focus;
    return true;
}

// True for the view's own window or any descendant of it; false when there is no window or w is
// null.
bool WinWebView::inside(HWND w) const { return window_ && w && (w == window_ || IsChild(window_, w)); }

void WinWebView::navigateError(bool mainFrame, const std::string& url, long status) {
    // Subframe errors never fail the page. After a main-frame error, the DocumentComplete of the
    // same navigation reports nothing, because reported_ is already set.
    if (!mainFrame) return;
    if (trace_) trace_("web view: navigation error " + std::to_string(status) + ": " + url);
    finish(false);
}

void WinWebView::documentComplete(bool mainFrame, const std::string& url) {
    if (!mainFrame) return;
    // A page that took the keyboard on loading gives it back (a player typing a chat line).
    if (focusBefore_ && IsWindow(focusBefore_) && inside(GetFocus())) SetFocus(focusBefore_);
    // Cleared so that focus is handed back at most once per navigation.
    focusBefore_ = nullptr;
    // An error page or a page that ended on a local address is no page of the operator's.
    finish(ui::WebAddressAllowed(url));
}

void WinWebView::finish(bool ok) {
    // The report is posted when post_ is set, so onLoadFinished does not run inside navigate or an
    // event handler. The weak_ptr to alive_ expires with the view, so a report still queued after
    // destruction is dropped before this is used.
    if (reported_) return;
    reported_ = true;
    std::weak_ptr<int> alive = alive_;
    auto report = [this, alive, ok] {
        if (!alive.expired() && onLoadFinished) onLoadFinished(ok);
    };
    if (post_) post_(report);
    else report();
}

void WinWebView::setGeometry(int left, int top, int width, int height) {
    // Negative sizes become 0: (10, 20, -5, 30) gives {10, 20, 10, 50}. An unchanged rectangle
    // skips apply.
    RECT r{left, top, left + std::max(0, width), top + std::max(0, height)};
    if (EqualRect(&r, &rect_)) return;
    rect_ = r;
    apply();
}

void WinWebView::setVisible(bool on) {
    // A repeated value does no work.
    if (visible_ == on) return;
    visible_ = on;
    apply();
}

void WinWebView::raise() {
    // Moves the window to the top of its host's children without activating it; before the window
    // exists this does nothing.
    if (window_) SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void WinWebView::setHost(HWND host) {
    // A null or unchanged host is ignored. An existing window is moved under the new host; a
    // window not yet created is created there by make.
    if (!host || host == host_) return;
    host_ = host;
    if (window_) SetParent(window_, host_);
}

void WinWebView::apply() {
    // Before the window exists only the stored values change. The control's rectangles are set to
    // the whole client area. SW_SHOWNA shows the window without activating it, and ShowWindow is
    // called only when the visible state actually changes.
    if (!window_) return;
    const int w = rect_.right - rect_.left, h = rect_.bottom - rect_.top;
    MoveWindow(window_, rect_.left, rect_.top, w, h, TRUE);
    if (object_) {
        IOleInPlaceObject* inplace = nullptr;
        if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inplace)))) {
            RECT r{0, 0, w, h};
            inplace->SetObjectRects(&r, &r);
            inplace->Release();
        }
    }
    // Only a view with a page shows: one whose control could not be made stays hidden.
    const bool show = visible_ && browser_;
    if ((IsWindowVisible(window_) != FALSE) != show) ShowWindow(window_, show ? SW_SHOWNA : SW_HIDE);
}

std::unique_ptr<platform::WebView> WinWebViews::create() {
    // The host is resolved once, when the view is created. Without a host function it is null, and
    // make then fails with "no window to show in" unless setHost supplies a window first.
    return std::make_unique<WinWebView>(host ? host() : nullptr, post, trace);
}

}  // namespace zorvan::win
