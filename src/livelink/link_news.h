#pragma once
// What the sink thread noticed about the spreadsheet it follows, kept for
// the main thread to tell on the command line (the sink cannot reach it).
enum class LinkNews { None, Lost, Back };

// Sink thread: the latest news replaces any not yet told.
void PostLinkNews(LinkNews news);
// Main thread: the news not yet told, then None until the next.
LinkNews TakeLinkNews();

// On the command line: "the spreadsheet has ended, the link is off" or "it
// runs again and is followed again" (strings 80 and 81); nothing for None.
void TellLinkNews(LinkNews news);
