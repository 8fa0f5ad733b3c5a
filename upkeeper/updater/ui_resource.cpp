/*
 * Publishes the service pointer between threads: the acquire load sees what preceded the release
 * store.
 */
#include "ui_resource.h"

#include <atomic>

namespace {
std::atomic<IUIResource*> g_uiResource{nullptr};
}  // namespace

IUIResource* GetUIResource() { return g_uiResource.load(std::memory_order_acquire); }

void SetUIResource(IUIResource* service) { g_uiResource.store(service, std::memory_order_release); }
