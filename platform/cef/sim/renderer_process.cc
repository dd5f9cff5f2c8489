/*
 * Runs renderer child processes and carries messages between them and the browser process over a
 * Unix socket pair. On the browser side, RendererHost::Launch spawns the executable with one
 * socket end as descriptor 3, sends a browser-created envelope and starts a reader thread. That
 * thread turns each incoming envelope into a UI-thread task. CommitPage, ExecuteScript, FireClick
 * and DetachFrame send commands, and Stop asks the child to end, then reaps it. On the child side,
 * RunRendererProcess reads envelopes on its own thread and posts each one to the renderer thread.
 * There a single handler keeps the browser map, commits pages and answers with page-loaded,
 * click-handled and page-request envelopes. Every envelope is a five-item serialized list: kind,
 * browser id, frame id, name and payload.
 */
#include "platform/cef/sim/renderer_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <vector>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/load_pipeline.h"
#include "platform/cef/sim/page_requests.h"
#include "platform/cef/sim/renderer_pages.h"
#include "platform/cef/sim/process_message_sim.h"
#include "platform/cef/sim/value_serializer.h"

// Passed to posix_spawn so the renderer inherits this process's environment.
extern char** environ;

namespace cef_sim {

namespace {

// The child finds its end of the socket pair at this descriptor. The spawn's dup2 puts it there,
// and the child reads the number back from the switch below.
constexpr int kChildChannelFd = 3;
constexpr char kChannelSwitch[] = "renderer-channel-fd";

// Slot 4 takes the first payload given, in this order: argument list, dictionary, or the region's
// bytes as binary. With none it holds null, so every envelope has the five items that Open
// requires.
std::string Envelope(EnvelopeKind kind, int browser_id, const std::string& frame_id,
                     const std::string& name, CefRefPtr<CefListValue> arguments,
                     CefRefPtr<CefDictionaryValue> dictionary,
                     CefRefPtr<CefSharedMemoryRegion> region = nullptr) {
  CefRefPtr<CefListValue> envelope = CefListValue::Create();
  envelope->SetInt(0, static_cast<int>(kind));
  envelope->SetInt(1, browser_id);
  envelope->SetString(2, frame_id);
  envelope->SetString(3, name);
  if (arguments) envelope->SetList(4, arguments);
  else if (dictionary) envelope->SetDictionary(4, dictionary);
  else if (region) envelope->SetBinary(4, CefBinaryValue::Create(region->Memory(), region->Size()));
  else envelope->SetNull(4);
  return SerializeList(envelope);
}

// The frame must be non-null, since its identifier is sent as text. If the message carries both an
// argument list and a shared memory region, Envelope's order sends only the list.
std::string MessageEnvelope(int browser_id, SimFrame* frame,
                            CefRefPtr<CefProcessMessage> message) {
  return Envelope(EnvelopeKind::kProcessMessage, browser_id, frame->GetIdentifier().ToString(),
                  message->GetName().ToString(), message->GetArgumentList(), nullptr,
                  message->GetSharedMemoryRegion());
}

// An opened envelope. The payload is slot 4 as a value: list, dictionary, binary or null. Each
// kind's handler reads the form it expects.
struct Received {
  EnvelopeKind kind;
  int browser_id;
  std::string frame_id;
  std::string name;
  CefRefPtr<CefValue> payload;
};

// The message an envelope carries: an argument list or a memory block.
CefRefPtr<CefProcessMessage> MessageOf(const Received& in) {
  // A binary payload becomes a shared memory message of the same size. Anything else is passed on
  // as an argument list, with null when there is no payload.
  if (in.payload && in.payload->GetType() == VTYPE_BINARY) {
    CefRefPtr<CefBinaryValue> bytes = in.payload->GetBinary();
    return MakeReceivedSharedMemoryMessage(in.name, bytes->GetRawData(), bytes->GetSize());
  }
  return MakeReceivedProcessMessage(in.name, in.payload ? in.payload->GetList() : nullptr);
}

// Only the item count and the type of the kind slot are checked; the other slots are read as they
// come. Both read loops skip an envelope that fails here, after this log line.
bool Open(const std::string& bytes, Received& out) {
  CefRefPtr<CefListValue> envelope = DeserializeList(bytes);
  if (!envelope || envelope->GetSize() != 5 || envelope->GetType(0) != VTYPE_INT) {
    LOG(ERROR) << "Malformed message on the renderer channel dropped";
    return false;
  }
  out.kind = static_cast<EnvelopeKind>(envelope->GetInt(0));
  out.browser_id = envelope->GetInt(1);
  out.frame_id = envelope->GetString(2).ToString();
  out.name = envelope->GetString(3).ToString();
  out.payload = envelope->GetValue(4);
  return true;
}

// Renderer: sends what the frame's page asked of the browser since the last run.
void SendPageRequests(IpcChannel& channel, int browser_id, CefRefPtr<SimFrame> frame) {
  // Each request becomes its own page-request envelope, sent in the order the page made them.
  // ReadLoop reads back these same dictionary keys.
  for (const PageRequest& request : TakePageRequests(frame)) {
    CefRefPtr<CefDictionaryValue> asked = CefDictionaryValue::Create();
    asked->SetInt("kind", static_cast<int>(request.kind));
    asked->SetString("url", request.url);
    asked->SetString("target", request.target);
    asked->SetString("features", request.features);
    asked->SetInt("flags", static_cast<int>(request.event_flags));
    asked->SetBool("gesture", request.user_gesture);
    channel.Send(Envelope(EnvelopeKind::kPageRequest, browser_id,
                          frame->GetIdentifier().ToString(), "", nullptr, asked));
  }
}

// Renderer: the frame a page commits in. A sub-frame the renderer does not have yet is made with
// the browser process's identifier, so that both processes name it alike.
CefRefPtr<SimFrame> FrameToCommit(CefRefPtr<SimBrowser> browser, const std::string& frame_id,
                                  const std::string& name) {
  // A known identifier, including the main frame's, is reused. An empty identifier with no match
  // yields null, and the commit is dropped.
  CefRefPtr<CefFrame> found = browser->GetFrameByIdentifier(frame_id);
  if (found) return static_cast<SimFrame*>(found.get());
  if (frame_id.empty()) return nullptr;
  return browser->AddSubFrame(name, frame_id);
}

// Renderer: the pages of every frame of the browser, sub-frames first (OnContextReleased).
void ReleaseRendererPages(CefRefPtr<CefRenderProcessHandler> handler,
                          CefRefPtr<SimBrowser> browser) {
  // Sub-frames are released before the main frame, so the main frame's OnContextReleased comes
  // last.
  for (const CefRefPtr<SimFrame>& frame : browser->sub_frames())
    ReleaseRendererPage(handler, browser, frame);
  ReleaseRendererPage(handler, browser, browser->main_frame());
}

}  // namespace

std::unique_ptr<RendererHost> RendererHost::Launch(CefRefPtr<SimBrowser> browser,
                                                   CefRefPtr<CefDictionaryValue> extra_info,
                                                   const std::string& executable,
                                                   CefRefPtr<CefBrowserProcessHandler> handler,
                                                   const std::string& log_severity) {
  int sockets[2];
  // Both ends are close-on-exec, so only the descriptor placed by dup2 reaches the child.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    LOG(ERROR) << "Cannot create the renderer channel";
    return nullptr;
  }
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->SetProgram(executable);
  command_line->AppendSwitchWithValue("type", "renderer");
  command_line->AppendSwitchWithValue(kChannelSwitch, std::to_string(kChildChannelFd));
  if (!log_severity.empty()) command_line->AppendSwitchWithValue("log-severity", log_severity);
  // The handler may add switches before the argument vector is built from the command line.
  if (handler) handler->OnBeforeChildProcessLaunch(command_line);

  std::vector<CefString> args;
  command_line->GetArgv(args);
  // The strings in storage own the characters that argv points into, and the trailing null ends
  // the vector as exec requires.
  std::vector<std::string> storage;
  for (const auto& a : args) storage.push_back(a.ToString());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], kChildChannelFd);
  pid_t pid = -1;
  // The executable is spawned by path; PATH is not searched. The parent closes its copy of the
  // child's end whether or not the spawn worked.
  int rc = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(sockets[1]);
  // On failure the host's end is closed too, and no host is returned.
  if (rc != 0) {
    ::close(sockets[0]);
    LOG(ERROR) << "Cannot start the renderer process " << executable << ": error " << rc;
    return nullptr;
  }

  std::unique_ptr<RendererHost> host(new RendererHost());
  host->pid_ = pid;
  host->browser_ = browser;
  host->channel_ = std::make_shared<IpcChannel>(sockets[0]);
  const int browser_id = browser->GetIdentifier();
  CefRefPtr<SimFrame> main_frame = browser->main_frame();
  // The first envelope the child receives creates its browser. The main frame's identifier is sent
  // so both processes name it alike, or empty when there is none. An empty dictionary stands in
  // when no extra info is given.
  host->channel_->Send(Envelope(EnvelopeKind::kBrowserCreated, browser_id,
                                main_frame ? main_frame->GetIdentifier().ToString() : "", "",
                                nullptr, extra_info ? extra_info : CefDictionaryValue::Create()));
  // The route keeps the channel alive while a sender still runs it.
  std::shared_ptr<IpcChannel> channel = host->channel_;
  // Only messages addressed to the renderer are forwarded. If the channel cannot send, the message
  // is logged and dropped.
  browser->SetOutgoingRoute(
      [channel, browser_id](SimFrame* frame, CefProcessId target,
                            CefRefPtr<CefProcessMessage> message) {
        if (target != PID_RENDERER) return;
        if (!channel->Send(MessageEnvelope(browser_id, frame, message)))
          LOG(WARNING) << "Renderer of browser " << browser_id << " is gone; message "
                       << message->GetName() << " dropped";
      });
  // The reader starts only after every field it uses is set. It gets a raw pointer to the host,
  // which stays valid because Stop, also called from the destructor, joins it.
  host->reader_ = std::thread(&RendererHost::ReadLoop, host.get());
  return host;
}

namespace {

// A SIGKILL or SIGTERM counts as killed, and any other signal as a crash, such as the SIGSEGV of a
// crash commit. Any ordinary exit, including code 0, is reported as abnormal termination.
cef_termination_status_t TerminationStatusOf(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    return signal == SIGKILL || signal == SIGTERM ? TS_PROCESS_WAS_KILLED : TS_PROCESS_CRASHED;
  }
  return TS_ABNORMAL_TERMINATION;
}

}  // namespace

// ReadLoop and Stop can both reap, hence the mutex. reaped_ latches after the first successful
// waitpid, and status_ is written only by that call.
bool RendererHost::TryReap() {
  std::lock_guard<std::mutex> lock(reap_mutex_);
  if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

// Polls every 5 ms until the deadline, so a 10-second timeout allows about 2000 polls. If the
// child has not ended by then, it is killed with SIGKILL and waited for without a bound.
void RendererHost::Reap(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!TryReap() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (TryReap()) return;
  LOG(ERROR) << "Renderer process " << pid_ << " did not end; killed";
  ::kill(pid_, SIGKILL);
  while (!TryReap()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Runs until Receive fails. Every kind handled here is turned into a task on the UI thread;
// nothing is acted on in this thread.
void RendererHost::ReadLoop() {
  std::string bytes;
  while (channel_->Receive(bytes)) {
    Received in;
    if (!Open(bytes, in)) continue;
    if (in.kind == EnvelopeKind::kPageLoaded) {
      CefRefPtr<CefDictionaryValue> done = in.payload ? in.payload->GetDictionary() : nullptr;
      // The navigation number crosses the channel as a double, so it arrives exact only up to
      // 2^53. A missing dictionary gives navigation 0 with 0 scripts and 0 failed.
      const auto navigation =
          static_cast<uint64_t>(done ? done->GetDouble("navigation") : 0.0);
      const int scripts = done ? done->GetInt("scripts") : 0;
      const int failed = done ? done->GetInt("failed") : 0;
      CefPostTask(TID_UI, base::BindOnce(&OnRendererPageLoaded, in.browser_id, navigation,
                                         scripts, failed, pid_));
      continue;
    }
    if (in.kind == EnvelopeKind::kPageRequest) {
      CefRefPtr<CefDictionaryValue> asked = in.payload ? in.payload->GetDictionary() : nullptr;
      // A page request without a dictionary payload is dropped.
      if (!asked) continue;
      PageRequest request;
      request.kind = static_cast<PageRequest::Kind>(asked->GetInt("kind"));
      request.url = asked->GetString("url").ToString();
      request.target = asked->GetString("target").ToString();
      request.features = asked->GetString("features").ToString();
      request.event_flags = static_cast<uint32_t>(asked->GetInt("flags"));
      request.user_gesture = asked->GetBool("gesture");
      CefPostTask(TID_UI, base::BindOnce(&OnPageRequest, in.browser_id, in.frame_id, request));
      continue;
    }
    if (in.kind == EnvelopeKind::kClickHandled) {
      CefPostTask(TID_UI, base::BindOnce(&OnRendererClickHandled, in.browser_id));
      continue;
    }
    // Kinds meant for the renderer are ignored if they come back on this channel.
    if (in.kind != EnvelopeKind::kProcessMessage) continue;
    CefRefPtr<CefProcessMessage> message = MessageOf(in);
    // The browser is copied into the task so the UI thread keeps it alive until delivery.
    CefRefPtr<SimBrowser> browser = browser_;
    CefPostTask(TID_UI, base::BindOnce(
                            [](CefRefPtr<SimBrowser> browser, std::string frame_id,
                               CefRefPtr<CefProcessMessage> message) {
                              browser->DeliverProcessMessage(frame_id, PID_RENDERER, message);
                            },
                            browser, in.frame_id, message));
  }
  // Stop sets stopping_ before it shuts the channel, so an ordered stop ends here without
  // reporting a termination.
  if (stopping_) return;
  // The renderer went away on its own: an exit, a crash or a kill.
  Reap(std::chrono::seconds(10));
  int status;
  {
    std::lock_guard<std::mutex> lock(reap_mutex_);
    status = status_;
  }
  const cef_termination_status_t termination = TerminationStatusOf(status);
  LOG(ERROR) << "Renderer process " << pid_ << " of browser " << browser_->GetIdentifier()
             << " terminated with status " << termination;
  CefPostTask(TID_UI, base::BindOnce(&SimBrowser::NotifyRendererTerminated, browser_,
                                     termination));
}

// The URL travels in the name slot, and the rest goes in the dictionary. A true crash flag makes
// the child raise SIGSEGV before committing. The result is false only when the send fails.
bool RendererHost::CommitPage(const std::string& frame_id, const std::string& url,
                              const std::string& html, uint64_t navigation, bool crash,
                              const std::string& frame_name) {
  CefRefPtr<CefDictionaryValue> page = CefDictionaryValue::Create();
  page->SetString("html", html);
  page->SetDouble("navigation", static_cast<double>(navigation));
  page->SetBool("crash", crash);
  page->SetString("name", frame_name);
  return channel_->Send(Envelope(EnvelopeKind::kCommitPage, browser_->GetIdentifier(), frame_id,
                                 url, nullptr, page));
}

// The child ignores a detach for the main frame or for an unknown frame.
bool RendererHost::DetachFrame(const std::string& frame_id) {
  return channel_->Send(Envelope(EnvelopeKind::kDetachFrame, browser_->GetIdentifier(), frame_id,
                                 "", nullptr, nullptr));
}

bool RendererHost::ExecuteScript(const std::string& frame_id, const ExecutedScript& script) {
  CefRefPtr<CefDictionaryValue> payload = CefDictionaryValue::Create();
  payload->SetString("code", script.code);
  payload->SetString("url", script.script_url);
  payload->SetInt("line", script.start_line);
  return channel_->Send(Envelope(EnvelopeKind::kExecuteScript, browser_->GetIdentifier(),
                                 frame_id, "", nullptr, payload));
}

// The element id travels in the name slot. The child answers with click-handled even when it lacks
// the frame.
bool RendererHost::FireClick(const std::string& frame_id, const std::string& element_id,
                             uint32_t event_flags) {
  CefRefPtr<CefDictionaryValue> click = CefDictionaryValue::Create();
  click->SetInt("flags", static_cast<int>(event_flags));
  return channel_->Send(Envelope(EnvelopeKind::kFireClick, browser_->GetIdentifier(), frame_id,
                                 element_id, nullptr, click));
}

// Only the first call does the work; later calls return the stored code. The route is cleared
// first so no new messages head for the child. The child then gets browser-destroyed, which makes
// it release its pages and end.
int RendererHost::Stop() {
  if (stopped_) return exit_code_;
  stopped_ = true;
  stopping_ = true;
  browser_->SetOutgoingRoute(nullptr);
  // The child ends when it has destroyed its browser; it gets a bounded time.
  channel_->Send(Envelope(EnvelopeKind::kBrowserDestroyed, browser_->GetIdentifier(), "", "",
                          nullptr, nullptr));
  // If ReadLoop has already reaped the child, this returns at once.
  Reap(std::chrono::seconds(10));
  // Shutting the channel makes the reader's Receive fail, so the join below can complete.
  channel_->Shutdown();
  if (reader_.joinable()) reader_.join();
  std::lock_guard<std::mutex> lock(reap_mutex_);
  // The exit code is returned only for a normal exit; a signal or an unreaped status gives -1.
  exit_code_ = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  return exit_code_;
}

RendererHost::~RendererHost() { Stop(); }

// The channel descriptor comes from the switch; "3" gives 3. A missing or non-numeric value ends
// the process with 1 before any engine thread starts.
int RunRendererProcess(CefRefPtr<CefApp> application, CefRefPtr<CefCommandLine> command_line) {
  const std::string fd_text = command_line->GetSwitchValue(kChannelSwitch).ToString();
  int fd = -1;
  try {
    fd = fd_text.empty() ? -1 : std::stoi(fd_text);
  } catch (...) {
    fd = -1;
  }
  if (fd < 0) {
    LOG(ERROR) << "Renderer process started without its channel";
    return 1;
  }
  IpcChannel channel(fd);
  EngineThreadsOptions options;
  options.renderer_process = true;
  StartEngineThreads(options);

  CefRefPtr<CefRenderProcessHandler> handler =
      application ? application->GetRenderProcessHandler() : nullptr;
  // This map is only touched inside handle, which runs on the renderer thread.
  std::map<int, CefRefPtr<SimBrowser>> browsers;  // renderer thread only
  // Set when the last browser is destroyed or when the reader reaches the end of the channel.
  // Either one ends the task loop below.
  std::atomic<bool> done{false};

  // Every kind except browser-created needs a browser this renderer already knows about.
  auto handle = [&](Received in) {
    auto it = browsers.find(in.browser_id);
    switch (in.kind) {
      case EnvelopeKind::kBrowserCreated: {
        // A second browser-created envelope for the same id is ignored.
        if (it != browsers.end()) return;
        CefRefPtr<SimBrowser> browser = SimBrowser::Create(in.browser_id, false);
        browser->CreateMainFrame(in.frame_id);
        const int id = in.browser_id;
        // The channel is captured by reference. It outlives every route, because each route is
        // cleared before this function returns.
        browser->SetOutgoingRoute([&channel, id](SimFrame* frame, CefProcessId target,
                                                 CefRefPtr<CefProcessMessage> message) {
          if (target == PID_BROWSER) channel.Send(MessageEnvelope(id, frame, message));
        });
        browsers[id] = browser;
        if (handler) {
          handler->OnBrowserCreated(browser.get(),
                                    in.payload ? in.payload->GetDictionary() : nullptr);
        }
        return;
      }
      case EnvelopeKind::kBrowserDestroyed: {
        if (it == browsers.end()) return;
        CefRefPtr<SimBrowser> browser = it->second;
        // The browser is erased before its teardown, so later envelopes for this id find no
        // browser. Its pages are released sub-frames first, then the handler is told, then the
        // route is cleared.
        browsers.erase(it);
        ReleaseRendererPages(handler, browser);
        if (handler) handler->OnBrowserDestroyed(browser.get());
        browser->SetOutgoingRoute(nullptr);
        browser->Close();
        if (browsers.empty()) done = true;
        return;
      }
      case EnvelopeKind::kCommitPage: {
        if (it == browsers.end()) return;
        // The name slot carries the URL, and the payload carries the html, frame name, crash flag
        // and navigation number.
        CefRefPtr<CefDictionaryValue> page = in.payload ? in.payload->GetDictionary() : nullptr;
        if (!page) return;
        CefRefPtr<SimFrame> frame =
            FrameToCommit(it->second, in.frame_id, page->GetString("name").ToString());
        if (!frame) return;
        // The default handler is restored so the signal ends the process. The browser's ReadLoop
        // then sees a signalled exit and reports TS_PROCESS_CRASHED.
        if (page->GetBool("crash")) {
          // A page that brings its renderer down while it loads.
          ::signal(SIGSEGV, SIG_DFL);
          ::raise(SIGSEGV);
        }
        const PageScriptsRun run =
            CommitRendererPage(handler, it->second, frame, in.name, page->GetString("html"));
        // Requests are sent before page-loaded. The stream keeps that order, so the browser
        // receives them first.
        SendPageRequests(channel, in.browser_id, frame);
        CefRefPtr<CefDictionaryValue> done = CefDictionaryValue::Create();
        // The navigation number goes back unchanged, letting the browser match this load to the
        // commit it sent.
        done->SetDouble("navigation", page->GetDouble("navigation"));
        done->SetInt("scripts", run.run);
        done->SetInt("failed", run.failed);
        channel.Send(Envelope(EnvelopeKind::kPageLoaded, in.browser_id, in.frame_id, "", nullptr,
                              done));
        return;
      }
      case EnvelopeKind::kExecuteScript: {
        if (it == browsers.end()) return;
        CefRefPtr<CefFrame> frame = it->second->GetFrameByIdentifier(in.frame_id);
        CefRefPtr<CefDictionaryValue> script =
            in.payload ? in.payload->GetDictionary() : nullptr;
        if (frame && script) {
          frame->ExecuteJavaScript(script->GetString("code"), script->GetString("url"),
                                   script->GetInt("line"));
          // Requests made by the executed script go out right after it.
          SendPageRequests(channel, in.browser_id, static_cast<SimFrame*>(frame.get()));
        }
        return;
      }
      case EnvelopeKind::kFireClick: {
        if (it == browsers.end()) return;
        CefRefPtr<CefDictionaryValue> click = in.payload ? in.payload->GetDictionary() : nullptr;
        CefRefPtr<CefFrame> found = it->second->GetFrameByIdentifier(in.frame_id);
        CefRefPtr<SimFrame> frame = static_cast<SimFrame*>(found.get());
        if (frame) {
          ClickRendererElement(frame, in.name,
                               click ? static_cast<uint32_t>(click->GetInt("flags")) : 0);
          SendPageRequests(channel, in.browser_id, frame);
        } else {
          LOG(WARNING) << "Click on " << in.name << " in frame " << in.frame_id
                       << ", which this renderer does not have";
        }
        // Sent whether or not the frame was found, so the browser always hears back for each
        // click.
        channel.Send(Envelope(EnvelopeKind::kClickHandled, in.browser_id, in.frame_id, in.name,
                              nullptr, nullptr));
        return;
      }
      case EnvelopeKind::kDetachFrame: {
        if (it == browsers.end()) return;
        CefRefPtr<CefFrame> found = it->second->GetFrameByIdentifier(in.frame_id);
        // The main frame and unknown frames are left alone. A sub-frame's page is released before
        // the frame is removed.
        if (!found || found->IsMain()) return;
        ReleaseRendererPage(handler, it->second, static_cast<SimFrame*>(found.get()));
        it->second->RemoveSubFrame(in.frame_id);
        return;
      }
      // These kinds only travel from the renderer to the browser, so they are ignored here.
      case EnvelopeKind::kPageLoaded:
      case EnvelopeKind::kPageRequest:
      case EnvelopeKind::kClickHandled:
        return;
      case EnvelopeKind::kProcessMessage: {
        if (it == browsers.end()) {
          LOG(WARNING) << "Message " << in.name << " for unknown browser " << in.browser_id;
          return;
        }
        // Delivered with the frame it was sent to; a frame that went meanwhile gets nothing.
        CefRefPtr<CefFrame> frame = it->second->GetFrameByIdentifier(in.frame_id);
        if (!frame) {
          LOG(WARNING) << "Message " << in.name << " for frame " << in.frame_id
                       << ", which no longer exists, dropped";
          return;
        }
        CefRefPtr<CefProcessMessage> message = MessageOf(in);
        if (!handler ||
            !handler->OnProcessMessageReceived(it->second.get(), frame, PID_BROWSER, message)) {
          LOG(VERBOSE) << "Renderer: message " << in.name << " not handled";
        }
        // The handler may have run script, so any requests it caused are sent after it returns.
        SendPageRequests(channel, in.browser_id, static_cast<SimFrame*>(frame.get()));
        return;
      }
    }
  };

  // Called before the reader starts, so it precedes the handling of every envelope.
  if (handler) handler->OnWebKitInitialized();

  std::thread reader([&] {
    std::string bytes;
    while (channel.Receive(bytes)) {
      Received in;
      if (!Open(bytes, in)) continue;
      // handle and done live in this function until reader is joined below. Each envelope becomes
      // its own task on the renderer thread, in arrival order.
      CefPostTask(TID_RENDERER, base::BindOnce([&handle](Received in) { handle(std::move(in)); },
                                               std::move(in)));
    }
    // The browser process is gone or closed the channel.
    CefPostTask(TID_RENDERER, base::BindOnce([&done] { done = true; }));
  });

  // Runs pending tasks, then waits up to 100 ms for more. done is checked again in between so the
  // loop stops without waiting.
  while (!done) {
    RunPendingTasksOnCurrentThread();
    if (done) break;
    WaitForTaskOnCurrentThread(std::chrono::milliseconds(100));
  }

  // Browsers still open when the channel ended get the same teardown as browser-destroyed.
  for (auto& [id, browser] : browsers) {
    ReleaseRendererPages(handler, browser);
    if (handler) handler->OnBrowserDestroyed(browser.get());
    browser->SetOutgoingRoute(nullptr);
    browser->Close();
  }
  browsers.clear();
  // The script engine shuts down only after every page has been released.
  ShutdownRendererPages();
  // Shutting the channel ends the reader's Receive when the loop ended on the last browser while
  // the channel was still open. This lets the join return.
  channel.Shutdown();
  reader.join();
  StopEngineThreads();
  return 0;
}

}  // namespace cef_sim
