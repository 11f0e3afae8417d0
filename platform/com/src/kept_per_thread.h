#pragma once
// Objects a thread keeps from one use to the next, so that the buffers they
// hold keep their room and a run of calls allocates nothing once the first
// call of its shape is made. One object per depth: a use begun while another
// is under way on the same thread (a call made while serving the apartment
// during a wait) takes the next one.
#include <cstddef>
#include <memory>
#include <vector>

namespace sb::com {

template <class T>
class KeptPerThread {
 public:
  KeptPerThread() : stack_(TheStack()) {
    if (stack_.depth == stack_.kept.size()) stack_.kept.push_back(std::make_unique<T>());
    object_ = stack_.kept[stack_.depth++].get();
  }
  ~KeptPerThread() { --stack_.depth; }
  KeptPerThread(const KeptPerThread&) = delete;
  KeptPerThread& operator=(const KeptPerThread&) = delete;

  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }

 private:
  struct Stack {
    std::vector<std::unique_ptr<T>> kept;
    std::size_t depth = 0;
  };
  static Stack& TheStack() {
    thread_local Stack stack;
    return stack;
  }

  Stack& stack_;
  T* object_;
};

}  // namespace sb::com
