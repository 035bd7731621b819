#pragma once
// Work done beside the caller while it goes on with something else, such as
// drawing a picture (which waits for the document) while another is read
// (which doesn't). The work runs on a few threads kept for it, so what it
// allocates reuses memory already touched instead of a fresh thread's; the
// work must share nothing mutable, and wait for nothing the caller gives
// only after waiting for the work.
#include <QThreadPool>

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace VodudAde {

QThreadPool& alongsidePool();

// Starts `work`; the future gives its result, waiting for it if need be.
template <class Work> std::future<std::invoke_result_t<Work>> alongside(Work work)
{
    auto task = std::make_shared<std::packaged_task<std::invoke_result_t<Work>()>>(std::move(work));
    auto result = task->get_future();
    alongsidePool().start([task] { (*task)(); });
    return result;
}

} // namespace VodudAde
