// Small TCP routines for talking to a local process: a client that connects, sends one text and
// closes, and a listening server socket. Both ends are this machine's loopback address, so no
// other machine can reach the server or receive what the client sends.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

int32_t qn_tcp_connect(const char* port, sockaddr_in* address);
int32_t qn_tcp_close(int32_t socket);
int32_t qn_tcp_send_command(const char* port, const char* text, int32_t length);
int32_t qn_tcp_request(const char* port, const char* text, int32_t unused, char* answer,
                       int32_t answer_size);
int32_t qn_tcp_server_open(const char* port, sockaddr_in* address);
int32_t qn_tcp_server_close(int32_t socket);
