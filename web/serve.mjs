// A small static web server for the built page: `node web/serve.mjs PAGE_DIR [PORT]` serves
// the folder on http://127.0.0.1:PORT/ (PORT 0, the default, takes a free one) until it is
// ended (Ctrl-C), and says so with that address on its first line. Only 127.0.0.1 is served: the page is for this machine,
// or for any web server that serves its static files instead.

import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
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

// Serves `root` on 127.0.0.1:port; resolves to the server and its address.
export function servePage(root, port = 0) {
    const top = resolve(root);
    const server = createServer(async (request, response) => {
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
        if (file !== top && !file.startsWith(top + sep)) {
            response.writeHead(404).end();
            return;
        }
        try {
            const body = await readFile(file);
            response.writeHead(200, {
                "Content-Type": Types[extname(file)] ?? "application/octet-stream",
                "Content-Length": body.length,
                "Cache-Control": "no-cache",
            });
            response.end(request.method === "HEAD" ? undefined : body);
        } catch {
            response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        }
    });
    return new Promise((done, fail) => {
        server.once("error", fail);
        server.listen(port, "127.0.0.1", () => {
            done({ server, url: `http://127.0.0.1:${server.address().port}/` });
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
