#!/bin/sh
# A stand-in for ping that never sends a packet: the host name says how it answers.
wait_s=1 count=1 host=
while [ $# -gt 0 ]; do
    case $1 in
        -W) wait_s=$2; shift ;;
        -c) count=$2; shift ;;
        -i | -w | -s | -t) shift ;;
        -*) ;;
        *) host=$1 ;;
    esac
    shift
done
case $host in
    silent-*.invalid)
        echo "PING $host (192.0.2.1) 56(84) bytes of data."
        sleep "$wait_s"
        echo "--- $host ping statistics ---"
        echo "$count packets transmitted, 0 received, 100% packet loss, time 0ms"
        exit 1 ;;
    up-*-*ms.invalid)
        ms=${host#up-*-}
        ms=${ms%ms.invalid}
        echo "PING $host (192.0.2.1) 56(84) bytes of data."
        sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
        echo "64 bytes from 192.0.2.1: icmp_seq=1 ttl=64 time=$ms.0 ms"
        echo "--- $host ping statistics ---"
        echo "1 packets transmitted, 1 received, 0% packet loss, time 0ms"
        exit 0 ;;
    *)
        echo "ping: $host: Name or service not known" >&2
        exit 2 ;;
esac
