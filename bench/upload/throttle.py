#!/usr/bin/env python3
# A TCP proxy on 127.0.0.1 that passes what clients send to a server at most RATE bytes per
# second in all (a token bucket of 64 KiB), and answers at full speed: an uplink as slow as a
# visitor's. Prints its port, then serves until killed.
#
#   throttle.py SERVER_PORT RATE
import asyncio
import sys
import time

SERVER_PORT = int(sys.argv[1])
RATE = float(sys.argv[2])
BURST = 64 << 10


class Bucket:
    def __init__(self):
        self.allowed_at = time.monotonic()

    async def take(self, count):
        now = time.monotonic()
        # Idle time gives at most one burst of credit.
        self.allowed_at = max(self.allowed_at, now - BURST / RATE) + count / RATE
        if self.allowed_at > now:
            await asyncio.sleep(self.allowed_at - now)


bucket = Bucket()


async def pipe(reader, writer, limited):
    try:
        while True:
            data = await reader.read(16 << 10)
            if not data:
                break
            if limited:
                await bucket.take(len(data))
            writer.write(data)
            await writer.drain()
    except ConnectionError:
        pass
    finally:
        writer.close()


async def serve(client_reader, client_writer):
    server_reader, server_writer = await asyncio.open_connection('127.0.0.1', SERVER_PORT)
    await asyncio.gather(pipe(client_reader, server_writer, True),
                         pipe(server_reader, client_writer, False))


async def main():
    server = await asyncio.start_server(serve, '127.0.0.1', 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
