/* The inflate-only floor of an .xlsx import: every deflated part of the
 * workbook inflated on one thread and thrown away, nothing parsed, no
 * checksum. The yardstick of `zor-cli import` in bench/million.sh.
 *   inflate_alone FILE.xlsx [zlib|isal]    (zlib when not named)
 * prints the bytes inflated. */
#include <isa-l/igzip_lib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unzip.h>
#include <zlib.h>

enum { kIn = 256 * 1024, kOut = 1024 * 1024 };

/* Inflates the current entry, opened raw; the bytes out, or -1. */
static long long inflate_zlib(unzFile zip, unsigned char* in, unsigned char* out) {
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return -1;
    long long total = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            int n = unzReadCurrentFile(zip, in, kIn);
            if (n <= 0) break;
            z.next_in = in;
            z.avail_in = (uInt)n;
        }
        z.next_out = out;
        z.avail_out = kOut;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        total += kOut - z.avail_out;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? total : -1;
}

static long long inflate_isal(unzFile zip, unsigned char* in, unsigned char* out) {
    static struct inflate_state z;
    isal_inflate_init(&z);
    long long total = 0;
    while (z.block_state != ISAL_BLOCK_FINISH) {
        if (z.avail_in == 0) {
            int n = unzReadCurrentFile(zip, in, kIn);
            if (n <= 0) break;
            z.next_in = in;
            z.avail_in = (uint32_t)n;
        }
        z.next_out = out;
        z.avail_out = kOut;
        if (isal_inflate(&z) != ISAL_DECOMP_OK) return -1;
        total += kOut - z.avail_out;
    }
    return z.block_state == ISAL_BLOCK_FINISH ? total : -1;
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: inflate_alone FILE.xlsx [zlib|isal]\n");
        return 2;
    }
    int isal = argc == 3 && strcmp(argv[2], "isal") == 0;
    unzFile zip = unzOpen64(argv[1]);
    if (!zip) return 1;
    unsigned char* in = malloc(kIn);
    unsigned char* out = malloc(kOut);
    long long total = 0;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        int method = 0, level = 0;
        if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) return 1;
        if (method == Z_DEFLATED) {
            long long n = isal ? inflate_isal(zip, in, out) : inflate_zlib(zip, in, out);
            if (n < 0) return 1;
            total += n;
        }
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    printf("%lld bytes inflated with %s\n", total, isal ? "isal" : "zlib");
    free(in);
    free(out);
    return 0;
}
