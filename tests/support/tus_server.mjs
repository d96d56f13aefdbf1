// The tus reference server (@tus/server with @tus/file-store) on 127.0.0.1, for the tests of
// resumable uploads. Prints its port, stores uploads under DIR and serves until killed.
//
//   node tus_server.mjs NODE_MODULES DIR
import { createRequire } from 'node:module';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [modules, directory] = process.argv.slice(2);
const require = createRequire(path.join(modules, 'resolve.js'));
const load = (name) => import(pathToFileURL(require.resolve(name)).href);
const { Server } = await load('@tus/server');
const { FileStore } = await load('@tus/file-store');

const tus = new Server({ path: '/files', datastore: new FileStore({ directory }) });
const server = http.createServer((request, response) => tus.handle(request, response));
server.listen(0, '127.0.0.1', () => console.log(server.address().port));
