#include "engine/core/transform_pool.h"

#include <mutex>
#include <new>
#include <vector>

#include "engine/core/transform.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define HV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define HV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define HV_POISON(p, n) ((void)(p), (void)(n))
#define HV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace hv::transform_pool {
namespace {

constexpr size_t kSlot = (sizeof(Transform) + kSlotAlign - 1) / kSlotAlign * kSlotAlign;
constexpr int kBlockSlots = 1024;
// Each thread keeps a few free slots of its own and trades them with the shared
// list in batches, so building a scene takes the lock once per batch.
constexpr int kBatch = 64;
constexpr int kCacheMost = 4 * kBatch;

struct FreeSlot {
  FreeSlot* next;
};

// Never destroyed: transforms may still go during static destruction.
struct Shared {
  std::mutex lock;
  FreeSlot* free = nullptr;
  std::vector<char*> blocks;  // kept reachable for leak checkers
  char* carving = nullptr;
  int carved = kBlockSlots;
};

Shared& shared() {
  static Shared* s = new Shared;
  return *s;
}

void poisonFree(FreeSlot* s) { HV_POISON(reinterpret_cast<char*>(s) + sizeof(FreeSlot), kSlot - sizeof(FreeSlot)); }

// Up to `want` slots from the shared list, then freshly carved ones, lowest
// address first so objects made one after another sit side by side.
FreeSlot* takeShared(int want, int& got) {
  Shared& sh = shared();
  std::lock_guard guard(sh.lock);
  FreeSlot* head = nullptr;
  FreeSlot** tail = &head;
  got = 0;
  while (got < want && sh.free) {
    FreeSlot* s = sh.free;
    sh.free = s->next;
    *tail = s;
    tail = &s->next;
    ++got;
  }
  while (got < want) {
    if (sh.carved == kBlockSlots) {
      sh.carving = static_cast<char*>(::operator new(kSlot * kBlockSlots, std::align_val_t(kSlotAlign)));
      sh.blocks.push_back(sh.carving);
      sh.carved = 0;
      HV_POISON(sh.carving, kSlot * kBlockSlots);
    }
    auto* s = reinterpret_cast<FreeSlot*>(sh.carving + kSlot * sh.carved++);
    HV_UNPOISON(s, sizeof(FreeSlot));
    *tail = s;
    tail = &s->next;
    ++got;
  }
  *tail = nullptr;
  return head;
}

void giveShared(FreeSlot* head, FreeSlot* last) {
  Shared& sh = shared();
  std::lock_guard guard(sh.lock);
  last->next = sh.free;
  sh.free = head;
}

struct Cache {
  FreeSlot* head = nullptr;
  int count = 0;
  ~Cache();
};

// Plain flag, readable after the thread's cache is gone (objects freed by static
// destructors or late thread-exit code go straight to the shared list).
thread_local bool cacheGone = false;
thread_local Cache cache;

Cache::~Cache() {
  if (head) {
    FreeSlot* last = head;
    while (last->next) last = last->next;
    giveShared(head, last);
  }
  head = nullptr;
  count = 0;
  cacheGone = true;
}

}  // namespace

void* allocate(size_t size) {
  if (size > kSlot) throw std::bad_alloc();  // a class derived from Transform
  if (cacheGone) {
    int got = 0;
    FreeSlot* s = takeShared(1, got);
    HV_UNPOISON(s, kSlot);
    return s;
  }
  Cache& c = cache;
  if (!c.head) c.head = takeShared(kBatch, c.count);
  FreeSlot* s = c.head;
  c.head = s->next;
  --c.count;
  HV_UNPOISON(s, kSlot);
  return s;
}

void release(void* slot) {
  if (!slot) return;
  auto* s = static_cast<FreeSlot*>(slot);
  if (cacheGone) {
    poisonFree(s);
    giveShared(s, s);
    return;
  }
  Cache& c = cache;
  s->next = c.head;
  poisonFree(s);
  c.head = s;
  if (++c.count <= kCacheMost) return;
  // Hand the older half back; the newest stay warm here.
  FreeSlot* last = c.head;
  for (int i = 1; i < kCacheMost - kBatch; ++i) last = last->next;
  FreeSlot* rest = last->next;
  last->next = nullptr;
  FreeSlot* restLast = rest;
  while (restLast->next) restLast = restLast->next;
  c.count = kCacheMost - kBatch;
  giveShared(rest, restLast);
}

}  // namespace hv::transform_pool
