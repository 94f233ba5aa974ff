// The page's static server (web/serve.mjs) against requests that try to read beyond its
// folder or reach it under another name: node --test serve_test.mjs

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { createServer as createSocketServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { servePage } from "../../web/serve.mjs";

// A folder beside the served one holds what must never be served.
const scratch = mkdtempSync(join(tmpdir(), "korvelan-serve-"));
const page = join(scratch, "page");
let server, port, socketServer;

before(async () => {
    mkdirSync(join(page, "sub"), { recursive: true });
    mkdirSync(join(scratch, "outside"));
    writeFileSync(join(page, "index.html"), "<p>index</p>");
    writeFileSync(join(page, "sub", "inner.js"), "inner");
    writeFileSync(join(scratch, "secret.txt"), "secret");
    writeFileSync(join(scratch, "outside", "passwd"), "secret");
    symlinkSync(join(scratch, "outside"), join(page, "outdir"));
    symlinkSync("../secret.txt", join(page, "x.html"));
    symlinkSync("sub/inner.js", join(page, "alias.js"));
    symlinkSync("sub", join(page, "subalias"));
    symlinkSync("nowhere.js", join(page, "dangling.js"));
    execFileSync("mkfifo", [join(page, "pipe.js")]);
    symlinkSync("pipe.js", join(page, "pipealias.js"));
    socketServer = createSocketServer();
    await new Promise((done) => socketServer.listen(join(page, "socket.js"), done));
    ({ server } = await servePage(page));
    port = server.address().port;
});

after(() => {
    server?.close();
    socketServer?.close();
    rmSync(scratch, { recursive: true, force: true });
});

// The status and body of a GET of the raw `path` (sent as it stands), with `host` as the
// Host header (none when null).
function get(path, host = `127.0.0.1:${port}`) {
    return new Promise((done, fail) => {
        const headers = host === null ? {} : { Host: host };
        const req = request({ host: "127.0.0.1", port, path, headers, setHost: false }, (res) => {
            let body = "";
            res.setEncoding("utf8");
            res.on("data", (chunk) => (body += chunk));
            res.on("end", () => done({ status: res.statusCode, body }));
        });
        req.on("error", fail);
        req.end();
    });
}

test("files inside the folder are served, also through a link that stays inside", async () => {
    for (const [path, body] of [
        ["/", "<p>index</p>"],
        ["/index.html", "<p>index</p>"],
        ["/sub/inner.js", "inner"],
        ["/alias.js", "inner"],
        ["/subalias/inner.js", "inner"],
    ]) {
        assert.deepEqual(await get(path), { status: 200, body }, path);
    }
});

test("nothing outside the folder, no directory and no dangling link is served", async () => {
    for (const path of [
        "/outdir/passwd",          // a link to a folder outside
        "/x.html",                 // a link to a file outside
        "/dangling.js",
        "/sub",                    // a directory
        "/outdir",
        "/../secret.txt",          // the traversals
        "/%2e%2e/secret.txt",
        "/sub/..%2f..%2fsecret.txt",
        "/%00",
        "/nosuch.html",
    ]) {
        const { status, body } = await get(path);
        assert.equal(status, 404, path);
        assert.doesNotMatch(body, /secret/, path);
    }
});

test("a Host other than 127.0.0.1:PORT or localhost:PORT is refused", async () => {
    assert.equal((await get("/", `localhost:${port}`)).status, 200);
    assert.equal((await get("/", `LOCALHOST:${port}`)).status, 200);
    for (const host of ["attacker.example", `attacker.example:${port}`, `127.0.0.1:${port + 1}`,
                        "127.0.0.1", `127.0.0.2:${port}`, `[::1]:${port}`, "", null]) {
        const { status, body } = await get("/index.html", host);
        // A request without Host is refused by node's own HTTP server already (400).
        assert.equal(status, host === null ? 400 : 421, `Host ${host}`);
        assert.doesNotMatch(body, /index/);
    }
});

test("a FIFO or a socket in the folder is 404 and the server goes on answering", async () => {
    // More requests for the FIFO than node has file threads: an open that waited for a writer
    // would hold every one of them, and the last request would never be answered.
    const answers = await Promise.all(
        ["/pipe.js", "/pipealias.js", "/socket.js", "/pipe.js", "/pipe.js", "/pipe.js",
         "/pipealias.js", "/pipe.js"].map((path) => get(path)));
    for (const { status } of answers) assert.equal(status, 404);
    assert.deepEqual(await get("/index.html"), { status: 200, body: "<p>index</p>" });
});
