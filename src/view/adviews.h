// The operator's pages on the table. WebBrowser1 shows the page the login result names, placed at
// the image Bird once it has loaded; WebBrowser2 shows g_AdPage while the random-seat display runs.
// A navigation error hides a view and sets its failure flag, which stays set until the program
// ends: a view that failed once is never shown again.
#pragma once
#include <string>

namespace zorvan {
struct Client;

// Registers Bird and both views on the table and connects their load reports (design time).
void BuildAdViews(Client& c);
// Places Bird and WebBrowser1 at the table's layout scale (start-up).
void PlaceAdViews(Client& c);
// The login result's address: WebBrowser1 goes there and shows, g_AdPage is set from it. An
// address that is not http or https counts as a navigation error of WebBrowser1.
void ShowLoginAdPage(Client& c, const std::string& address);
// The random-seat display starts: WebBrowser2 goes to g_AdPage, in front, and shows.
void ShowSeatAdPage(Client& c);
void HideSeatAdPage(Client& c);

}  // namespace zorvan
