// What the window scenarios' driver asks of the macOS accessibility API and of LaunchServices,
// compiled by run-macos.sh:
//   ax-helper tree PID            the application's accessible tree, as JSON: each element's
//                                 role, subrole, title, value, description, enabled, focused,
//                                 hidden, modal and main, and its children
//   ax-helper press PID PATH ROLE TITLE
//                                 presses the element that PATH (child indexes, dot-separated,
//                                 as in the tree) leads to, only if it still has that role and
//                                 title: the application's children reorder as an alert opens
//                                 and closes, and a press must never reach another control
//   ax-helper running-at BUNDLE   the pid of each application running from that bundle
//   ax-helper locate IDENTIFIER   where LaunchServices finds the application with that identifier
// Exits 3 when this process may not use the accessibility API, 4 when the element at PATH is
// another (nothing pressed). Every message to the application waits at most five seconds, so a
// hung application fails a call rather than hang it.
import AppKit
import ApplicationServices

func attribute(_ element: AXUIElement, _ name: String) -> CFTypeRef? {
    var value: CFTypeRef?
    guard AXUIElementCopyAttributeValue(element, name as CFString, &value) == .success else {
        return nil
    }
    return value
}

func children(_ element: AXUIElement) -> [AXUIElement] {
    return attribute(element, "AXChildren") as? [AXUIElement] ?? []
}

func describe(_ element: AXUIElement, depth: Int) -> [String: Any] {
    var described: [String: Any] = [:]
    for name in ["AXRole", "AXSubrole", "AXTitle", "AXValue", "AXDescription"] {
        if let text = attribute(element, name) as? String {
            described[name] = text
        }
    }
    for name in ["AXEnabled", "AXFocused", "AXHidden", "AXModal", "AXMain"] {
        if let flag = attribute(element, name) as? Bool {
            described[name] = flag
        }
    }
    // Deep enough for any window; a cycle in a broken tree ends here.
    if depth < 40 {
        described["children"] = children(element).map { describe($0, depth: depth + 1) }
    }
    return described
}

func element(at path: String, in root: AXUIElement) -> AXUIElement? {
    var current = root
    for part in path.split(separator: ".") {
        guard let index = Int(part) else { return nil }
        let below = children(current)
        guard index >= 0 && index < below.count else { return nil }
        current = below[index]
    }
    return current
}

func fail(_ message: String, _ status: Int32) -> Never {
    FileHandle.standardError.write(("ax-helper: " + message + "\n").data(using: .utf8)!)
    exit(status)
}

let arguments = CommandLine.arguments
let usage =
    "usage: ax-helper tree PID | press PID PATH ROLE TITLE | running-at BUNDLE | locate IDENTIFIER"
guard arguments.count >= 3 else { fail(usage, 2) }

switch arguments[1] {
case "tree", "press":
    guard AXIsProcessTrusted() else {
        fail("this process may not use the accessibility API; allow it in System Settings → "
            + "Privacy & Security → Accessibility", 3)
    }
    guard let pid = pid_t(arguments[2]) else { fail(usage, 2) }
    // On the system-wide element: the time-out of every element this process asks.
    AXUIElementSetMessagingTimeout(AXUIElementCreateSystemWide(), 5)
    let application = AXUIElementCreateApplication(pid)
    if arguments[1] == "tree" {
        guard let data = try? JSONSerialization.data(withJSONObject: describe(application, depth: 0))
        else { fail("the tree could not be written as JSON", 1) }
        FileHandle.standardOutput.write(data)
    } else {
        guard arguments.count == 6 else { fail(usage, 2) }
        guard let target = element(at: arguments[3], in: application) else {
            fail("no element at \(arguments[3])", 4)
        }
        let role = attribute(target, "AXRole") as? String ?? ""
        let title = attribute(target, "AXTitle") as? String ?? ""
        guard role == arguments[4] && title == arguments[5] else {
            fail("at \(arguments[3]) stands \(role) «\(title)», not \(arguments[4]) "
                + "«\(arguments[5])»: nothing pressed", 4)
        }
        let result = AXUIElementPerformAction(target, "AXPress" as CFString)
        guard result == .success else { fail("the press failed (\(result.rawValue))", 1) }
    }
case "running-at":
    let bundle = URL(fileURLWithPath: arguments[2]).resolvingSymlinksInPath().standardizedFileURL
    for running in NSWorkspace.shared.runningApplications {
        if let url = running.bundleURL?.resolvingSymlinksInPath().standardizedFileURL,
            url == bundle
        {
            print(running.processIdentifier)
        }
    }
case "locate":
    guard let url = NSWorkspace.shared.urlForApplication(withBundleIdentifier: arguments[2]) else {
        exit(1)
    }
    print(url.path)
default:
    fail(usage, 2)
}
