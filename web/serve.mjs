// A small static web server for the built page: `node web/serve.mjs PAGE_DIR [PORT]` serves
// the folder on http://127.0.0.1:PORT/ (PORT 0, the default, takes a free one) until it is
// ended (Ctrl-C), and says so with that address on its first line. Only 127.0.0.1 is
// served: the page is for this machine, or for any web server that serves its static files
// instead.
//
// It serves regular files whose real path (every link resolved) lies inside the folder, and
// answers 404 for anything else, so that a link in the folder never leads out of it. It
// answers only requests whose Host is 127.0.0.1:PORT or localhost:PORT (421 otherwise): a
// page from elsewhere whose name was made to resolve to 127.0.0.1 still names its own host.

import { constants } from "node:fs";
import { lstat, open, realpath } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, resolve, sep } from "node:path";
import { pathToFileURL } from "node:url";

const Types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
};

function inside(folder, path) {
    return path === folder || path.startsWith(folder + sep);
}

// The bytes of the regular file `file` when its real path lies inside `top` (itself a real
// path); null otherwise, or when it cannot be read.
async function servedFile(top, file) {
    let handle;
    try {
        const real = await realpath(file);
        if (!inside(top, real)) return null;
        // Only a regular file is opened: opening a FIFO would wait for a writer and hold one of
        // node's few file threads for good, a device could be anything.
        if (!(await lstat(real)).isFile()) return null;
        // The real path has no link in it; O_NOFOLLOW refuses one put in its place since, and
        // O_NONBLOCK keeps a FIFO put there from blocking the open; the handle's own stat then
        // refuses anything that is not a regular file.
        handle = await open(real, constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK);
        if (!(await handle.stat()).isFile()) return null;
        return await handle.readFile();
    } catch {
        return null;
    } finally {
        await handle?.close();
    }
}

// Serves `root` on 127.0.0.1:port; resolves to the server and its address.
export async function servePage(root, port = 0) {
    const top = await realpath(resolve(root));
    let hosts = [];
    const server = createServer(async (request, response) => {
        if (!hosts.includes((request.headers.host ?? "").toLowerCase())) {
            response.writeHead(421, { "Content-Type": "text/plain" })
                .end(`this server answers only for ${hosts.join(" and ")}\n`);
            return;
        }
        if (request.method !== "GET" && request.method !== "HEAD") {
            response.writeHead(405, { Allow: "GET, HEAD" }).end();
            return;
        }
        let path;
        try {
            path = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
        } catch {
            response.writeHead(400).end();
            return;
        }
        if (path.endsWith("/")) path += "index.html";
        const file = resolve(join(top, path));
        const body = inside(top, file) ? await servedFile(top, file) : null;
        if (body === null) {
            response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
            return;
        }
        response.writeHead(200, {
            "Content-Type": Types[extname(file)] ?? "application/octet-stream",
            "Content-Length": body.length,
            "Cache-Control": "no-cache",
        });
        response.end(request.method === "HEAD" ? undefined : body);
    });
    return new Promise((done, fail) => {
        server.once("error", fail);
        server.listen(port, "127.0.0.1", () => {
            const { port: served } = server.address();
            hosts = [`127.0.0.1:${served}`, `localhost:${served}`];
            done({ server, url: `http://127.0.0.1:${served}/` });
        });
    });
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
    const [root, port] = process.argv.slice(2);
    if (!root) {
        console.error("usage: node serve.mjs PAGE_DIR [PORT]");
        process.exit(2);
    }
    const { url } = await servePage(root, Number(port ?? 0));
    console.log(`Serving ${root} on ${url} (Ctrl-C ends)`);
}
