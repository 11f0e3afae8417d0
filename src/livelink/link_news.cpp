/*
 * Carries the latest news between threads in one atomic slot and prints its resource text.
 */
#include "livelink/link_news.h"

#include <atomic>
#include <string>

#include "app/host/host_api.h"
#include "res/ids.h"
#include "res/res_string.h"
#include "res/resource_scope.h"

namespace {

std::atomic<LinkNews> g_news{LinkNews::None};

}  // namespace

void PostLinkNews(LinkNews news) { g_news.store(news); }

// Reading and clearing in a single exchange keeps news posted in between from being wiped untold.
LinkNews TakeLinkNews() { return g_news.exchange(LinkNews::None); }

void TellLinkNews(LinkNews news) {
  if (news == LinkNews::None) return;
  ResourceScope resources;
  const std::wstring text =
      theResString.LoadResourceString(news == LinkNews::Lost ? ids::strings::kLinkLost : ids::strings::kLinkBack);
  acutPrintf(L"%ls", text.c_str());
}
