#pragma once

// What ping prints for one echo request, as it prints it: Windows ping in several languages
// and iputils ping. The Windows outputs are bytes of the console's OEM code page (437 for
// English, 850 for German and French, 932 (Shift-JIS) for Japanese, 866 for Russian) with CR LF
// line ends; where a line holds more than ASCII, the text it reads as stands above it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "monitor/ping_output.h"

namespace hostlark::testing {

struct PingOutput {
    const char* name;
    int exit_code;  // what ping ends with
    bool replied;   // whether an echo reply was read
    double latency_ms;
    std::string out;  // standard output
};

inline const std::vector<PingOutput>& windows_ping_outputs() {
    static const std::vector<PingOutput> outputs{
        {"English reply", 0, true, 23,
         "\r\n"
         "Pinging 192.168.1.1 with 32 bytes of data:\r\n"
         "Reply from 192.168.1.1: bytes=32 time=23ms TTL=117\r\n"
         "\r\n"
         "Ping statistics for 192.168.1.1:\r\n"
         "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),\r\n"
         "Approximate round trip times in milli-seconds:\r\n"
         "    Minimum = 23ms, Maximum = 23ms, Average = 23ms\r\n"},
        {"English reply under 1 ms", 0, true, 0.5,
         "\r\n"
         "Pinging 127.0.0.1 with 32 bytes of data:\r\n"
         "Reply from 127.0.0.1: bytes=32 time<1ms TTL=128\r\n"
         "\r\n"
         "Ping statistics for 127.0.0.1:\r\n"
         "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),\r\n"
         "Approximate round trip times in milli-seconds:\r\n"
         "    Minimum = 0ms, Maximum = 0ms, Average = 0ms\r\n"},
        {"English IPv6 reply", 0, true, 23,
         "\r\n"
         "Pinging 2001:db8::1 with 32 bytes of data:\r\n"
         "Reply from 2001:db8::1: time=23ms \r\n"
         "\r\n"
         "Ping statistics for 2001:db8::1:\r\n"
         "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),\r\n"
         "Approximate round trip times in milli-seconds:\r\n"
         "    Minimum = 23ms, Maximum = 23ms, Average = 23ms\r\n"},
        {"English IPv6 reply under 1 ms", 0, true, 0.5,
         "\r\n"
         "Pinging ::1 with 32 bytes of data:\r\n"
         "Reply from ::1: time<1ms \r\n"
         "\r\n"
         "Ping statistics for ::1:\r\n"
         "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),\r\n"
         "Approximate round trip times in milli-seconds:\r\n"
         "    Minimum = 0ms, Maximum = 0ms, Average = 0ms\r\n"},
        {"English destination host unreachable", 0, false, 0,
         "\r\n"
         "Pinging 192.168.1.10 with 32 bytes of data:\r\n"
         "Reply from 192.168.1.5: Destination host unreachable.\r\n"
         "\r\n"
         "Ping statistics for 192.168.1.10:\r\n"
         "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),\r\n"},
        {"English request timed out", 1, false, 0,
         "\r\n"
         "Pinging 192.168.1.10 with 32 bytes of data:\r\n"
         "Request timed out.\r\n"
         "\r\n"
         "Ping statistics for 192.168.1.10:\r\n"
         "    Packets: Sent = 1, Received = 0, Lost = 1 (100% loss),\r\n"},
        {"English general failure", 1, false, 0,
         "\r\n"
         "Pinging 192.168.1.10 with 32 bytes of data:\r\n"
         "General failure.\r\n"
         "\r\n"
         "Ping statistics for 192.168.1.10:\r\n"
         "    Packets: Sent = 1, Received = 0, Lost = 1 (100% loss),\r\n"},
        {"English TTL expired in transit", 0, false, 0,
         "\r\n"
         "Pinging 8.8.8.8 with 32 bytes of data:\r\n"
         "Reply from 10.0.0.1: TTL expired in transit.\r\n"
         "\r\n"
         "Ping statistics for 8.8.8.8:\r\n"
         "    Packets: Sent = 1, Received = 1, Lost = 0 (0% loss),\r\n"},
        {"German reply", 0, true, 23,
         "\r\n"
         // Ping wird ausgeführt für 192.168.1.1 mit 32 Bytes Daten:
         "Ping wird ausgef\x81hrt f\x81r 192.168.1.1 mit 32 Bytes Daten:\r\n"
         "Antwort von 192.168.1.1: Bytes=32 Zeit=23ms TTL=117\r\n"
         "\r\n"
         // Ping-Statistik für 192.168.1.1:
         "Ping-Statistik f\x81r 192.168.1.1:\r\n"
         "    Pakete: Gesendet = 1, Empfangen = 1, Verloren = 0\r\n"
         "    (0% Verlust),\r\n"
         "Ca. Zeitangaben in Millisek.:\r\n"
         "    Minimum = 23ms, Maximum = 23ms, Mittelwert = 23ms\r\n"},
        {"German reply under 1 ms", 0, true, 0.5,
         "\r\n"
         // Ping wird ausgeführt für 127.0.0.1 mit 32 Bytes Daten:
         "Ping wird ausgef\x81hrt f\x81r 127.0.0.1 mit 32 Bytes Daten:\r\n"
         "Antwort von 127.0.0.1: Bytes=32 Zeit<1ms TTL=128\r\n"
         "\r\n"
         // Ping-Statistik für 127.0.0.1:
         "Ping-Statistik f\x81r 127.0.0.1:\r\n"
         "    Pakete: Gesendet = 1, Empfangen = 1, Verloren = 0\r\n"
         "    (0% Verlust),\r\n"
         "Ca. Zeitangaben in Millisek.:\r\n"
         "    Minimum = 0ms, Maximum = 0ms, Mittelwert = 0ms\r\n"},
        {"German IPv6 reply", 0, true, 23,
         "\r\n"
         // Ping wird ausgeführt für 2001:db8::1 mit 32 Bytes Daten:
         "Ping wird ausgef\x81hrt f\x81r 2001:db8::1 mit 32 Bytes Daten:\r\n"
         "Antwort von 2001:db8::1: Zeit=23ms \r\n"
         "\r\n"
         // Ping-Statistik für 2001:db8::1:
         "Ping-Statistik f\x81r 2001:db8::1:\r\n"
         "    Pakete: Gesendet = 1, Empfangen = 1, Verloren = 0\r\n"
         "    (0% Verlust),\r\n"
         "Ca. Zeitangaben in Millisek.:\r\n"
         "    Minimum = 23ms, Maximum = 23ms, Mittelwert = 23ms\r\n"},
        {"German destination host unreachable", 0, false, 0,
         "\r\n"
         // Ping wird ausgeführt für 192.168.1.10 mit 32 Bytes Daten:
         "Ping wird ausgef\x81hrt f\x81r 192.168.1.10 mit 32 Bytes Daten:\r\n"
         "Antwort von 192.168.1.5: Zielhost nicht erreichbar.\r\n"
         "\r\n"
         // Ping-Statistik für 192.168.1.10:
         "Ping-Statistik f\x81r 192.168.1.10:\r\n"
         "    Pakete: Gesendet = 1, Empfangen = 1, Verloren = 0\r\n"
         "    (0% Verlust),\r\n"},
        {"German request timed out", 1, false, 0,
         "\r\n"
         // Ping wird ausgeführt für 192.168.1.10 mit 32 Bytes Daten:
         "Ping wird ausgef\x81hrt f\x81r 192.168.1.10 mit 32 Bytes Daten:\r\n"
         // Zeitüberschreitung der Anforderung.
         "Zeit\x81"
         "berschreitung der Anforderung.\r\n"
         "\r\n"
         // Ping-Statistik für 192.168.1.10:
         "Ping-Statistik f\x81r 192.168.1.10:\r\n"
         "    Pakete: Gesendet = 1, Empfangen = 0, Verloren = 1\r\n"
         "    (100% Verlust),\r\n"},
        {"German general failure", 1, false, 0,
         "\r\n"
         // Ping wird ausgeführt für 192.168.1.10 mit 32 Bytes Daten:
         "Ping wird ausgef\x81hrt f\x81r 192.168.1.10 mit 32 Bytes Daten:\r\n"
         "Allgemeiner Fehler.\r\n"
         "\r\n"
         // Ping-Statistik für 192.168.1.10:
         "Ping-Statistik f\x81r 192.168.1.10:\r\n"
         "    Pakete: Gesendet = 1, Empfangen = 0, Verloren = 1\r\n"
         "    (100% Verlust),\r\n"},
        {"German TTL expired in transit", 0, false, 0,
         "\r\n"
         // Ping wird ausgeführt für 8.8.8.8 mit 32 Bytes Daten:
         "Ping wird ausgef\x81hrt f\x81r 8.8.8.8 mit 32 Bytes Daten:\r\n"
         "Antwort von 10.0.0.1: TTL beim Transit abgelaufen.\r\n"
         "\r\n"
         // Ping-Statistik für 8.8.8.8:
         "Ping-Statistik f\x81r 8.8.8.8:\r\n"
         "    Pakete: Gesendet = 1, Empfangen = 1, Verloren = 0\r\n"
         "    (0% Verlust),\r\n"},
        {"French reply", 0, true, 23,
         "\r\n"
         // Envoi d'une requête 'Ping'  192.168.1.1 avec 32 octets de données :
         "Envoi d'une requ\x88te 'Ping'  192.168.1.1 avec 32 octets de donn\x82"
         "es :\r\n"
         // Réponse de 192.168.1.1 : octets=32 temps=23 ms TTL=117
         "R\x82ponse de 192.168.1.1 : octets=32 temps=23 ms TTL=117\r\n"
         "\r\n"
         "Statistiques Ping pour 192.168.1.1:\r\n"
         //     Paquets : envoyés = 1, reçus = 1, perdus = 0 (perte 0%),
         "    Paquets : envoy\x82s = 1, re\x87us = 1, perdus = 0 (perte 0%),\r\n"
         // Durée approximative des boucles en millisecondes :
         "Dur\x82"
         "e approximative des boucles en millisecondes :\r\n"
         "    Minimum = 23ms, Maximum = 23ms, Moyenne = 23ms\r\n"},
        {"French reply under 1 ms", 0, true, 0.5,
         "\r\n"
         // Envoi d'une requête 'Ping'  127.0.0.1 avec 32 octets de données :
         "Envoi d'une requ\x88te 'Ping'  127.0.0.1 avec 32 octets de donn\x82"
         "es :\r\n"
         // Réponse de 127.0.0.1 : octets=32 temps<1ms TTL=128
         "R\x82ponse de 127.0.0.1 : octets=32 temps<1ms TTL=128\r\n"
         "\r\n"
         "Statistiques Ping pour 127.0.0.1:\r\n"
         //     Paquets : envoyés = 1, reçus = 1, perdus = 0 (perte 0%),
         "    Paquets : envoy\x82s = 1, re\x87us = 1, perdus = 0 (perte 0%),\r\n"
         // Durée approximative des boucles en millisecondes :
         "Dur\x82"
         "e approximative des boucles en millisecondes :\r\n"
         "    Minimum = 0ms, Maximum = 0ms, Moyenne = 0ms\r\n"},
        {"French destination host unreachable", 0, false, 0,
         "\r\n"
         // Envoi d'une requête 'Ping'  192.168.1.10 avec 32 octets de données :
         "Envoi d'une requ\x88te 'Ping'  192.168.1.10 avec 32 octets de donn\x82"
         "es :\r\n"
         // Réponse de 192.168.1.5 : Impossible de joindre l'hôte de destination.
         "R\x82ponse de 192.168.1.5 : Impossible de joindre l'h\x93te de destination.\r\n"
         "\r\n"
         "Statistiques Ping pour 192.168.1.10:\r\n"
         //     Paquets : envoyés = 1, reçus = 1, perdus = 0 (perte 0%),
         "    Paquets : envoy\x82s = 1, re\x87us = 1, perdus = 0 (perte 0%),\r\n"},
        {"French request timed out", 1, false, 0,
         "\r\n"
         // Envoi d'une requête 'Ping'  192.168.1.10 avec 32 octets de données :
         "Envoi d'une requ\x88te 'Ping'  192.168.1.10 avec 32 octets de donn\x82"
         "es :\r\n"
         // Délai d'attente de la demande dépassé.
         "D\x82lai d'attente de la demande d\x82pass\x82.\r\n"
         "\r\n"
         "Statistiques Ping pour 192.168.1.10:\r\n"
         //     Paquets : envoyés = 1, reçus = 0, perdus = 1 (perte 100%),
         "    Paquets : envoy\x82s = 1, re\x87us = 0, perdus = 1 (perte 100%),\r\n"},
        {"French general failure", 1, false, 0,
         "\r\n"
         // Envoi d'une requête 'Ping'  192.168.1.10 avec 32 octets de données :
         "Envoi d'une requ\x88te 'Ping'  192.168.1.10 avec 32 octets de donn\x82"
         "es :\r\n"
         // Défaillance générale.
         "D\x82"
         "faillance g\x82n\x82rale.\r\n"
         "\r\n"
         "Statistiques Ping pour 192.168.1.10:\r\n"
         //     Paquets : envoyés = 1, reçus = 0, perdus = 1 (perte 100%),
         "    Paquets : envoy\x82s = 1, re\x87us = 0, perdus = 1 (perte 100%),\r\n"},
        {"Japanese reply", 0, true, 23,
         "\r\n"
         // 192.168.1.1 に ping を送信しています 32 バイトのデータ:
         "192.168.1.1 \x82\xc9 ping \x82\xf0\x91\x97\x90M\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7 "
         "32 \x83o\x83"
         "C\x83g\x82\xcc\x83"
         "f\x81[\x83^:\r\n"
         // 192.168.1.1 からの応答: バイト数 =32 時間 =23ms TTL=117
         "192.168.1.1 \x82\xa9\x82\xe7\x82\xcc\x89\x9e\x93\x9a: \x83o\x83"
         "C\x83g\x90\x94 =32 \x8e\x9e\x8a\xd4 =23ms TTL=117\r\n"
         "\r\n"
         // 192.168.1.1 の ping 統計:
         "192.168.1.1 \x82\xcc ping \x93\x9d\x8cv:\r\n"
         //     パケット数: 送信 = 1、受信 = 1、損失 = 0 (0% の損失)、
         "    \x83p\x83P\x83"
         "b\x83g\x90\x94: \x91\x97\x90M = 1\x81"
         "A\x8e\xf3\x90M = 1\x81"
         "A\x91\xb9\x8e\xb8 = 0 (0% \x82\xcc\x91\xb9\x8e\xb8)\x81"
         "A\r\n"
         // ラウンド トリップの概算時間 (ミリ秒):
         "\x83\x89\x83"
         "E\x83\x93\x83h \x83g\x83\x8a\x83"
         "b\x83v\x82\xcc\x8aT\x8eZ\x8e\x9e\x8a\xd4 (\x83~\x83\x8a\x95"
         "b):\r\n"
         //     最小 = 23ms、最大 = 23ms、平均 = 23ms
         "    \x8d\xc5\x8f\xac = 23ms\x81"
         "A\x8d\xc5\x91\xe5 = 23ms\x81"
         "A\x95\xbd\x8b\xcf = 23ms\r\n"},
        {"Japanese reply under 1 ms", 0, true, 0.5,
         "\r\n"
         // 127.0.0.1 に ping を送信しています 32 バイトのデータ:
         "127.0.0.1 \x82\xc9 ping \x82\xf0\x91\x97\x90M\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7 32 "
         "\x83o\x83"
         "C\x83g\x82\xcc\x83"
         "f\x81[\x83^:\r\n"
         // 127.0.0.1 からの応答: バイト数 =32 時間 <1ms TTL=128
         "127.0.0.1 \x82\xa9\x82\xe7\x82\xcc\x89\x9e\x93\x9a: \x83o\x83"
         "C\x83g\x90\x94 =32 \x8e\x9e\x8a\xd4 <1ms TTL=128\r\n"
         "\r\n"
         // 127.0.0.1 の ping 統計:
         "127.0.0.1 \x82\xcc ping \x93\x9d\x8cv:\r\n"
         //     パケット数: 送信 = 1、受信 = 1、損失 = 0 (0% の損失)、
         "    \x83p\x83P\x83"
         "b\x83g\x90\x94: \x91\x97\x90M = 1\x81"
         "A\x8e\xf3\x90M = 1\x81"
         "A\x91\xb9\x8e\xb8 = 0 (0% \x82\xcc\x91\xb9\x8e\xb8)\x81"
         "A\r\n"
         // ラウンド トリップの概算時間 (ミリ秒):
         "\x83\x89\x83"
         "E\x83\x93\x83h \x83g\x83\x8a\x83"
         "b\x83v\x82\xcc\x8aT\x8eZ\x8e\x9e\x8a\xd4 (\x83~\x83\x8a\x95"
         "b):\r\n"
         //     最小 = 0ms、最大 = 0ms、平均 = 0ms
         "    \x8d\xc5\x8f\xac = 0ms\x81"
         "A\x8d\xc5\x91\xe5 = 0ms\x81"
         "A\x95\xbd\x8b\xcf = 0ms\r\n"},
        {"Japanese IPv6 reply", 0, true, 23,
         "\r\n"
         // 2001:db8::1 に ping を送信しています 32 バイトのデータ:
         "2001:db8::1 \x82\xc9 ping \x82\xf0\x91\x97\x90M\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7 "
         "32 \x83o\x83"
         "C\x83g\x82\xcc\x83"
         "f\x81[\x83^:\r\n"
         // 2001:db8::1 からの応答: 時間 =23ms
         "2001:db8::1 \x82\xa9\x82\xe7\x82\xcc\x89\x9e\x93\x9a: \x8e\x9e\x8a\xd4 =23ms \r\n"
         "\r\n"
         // 2001:db8::1 の ping 統計:
         "2001:db8::1 \x82\xcc ping \x93\x9d\x8cv:\r\n"
         //     パケット数: 送信 = 1、受信 = 1、損失 = 0 (0% の損失)、
         "    \x83p\x83P\x83"
         "b\x83g\x90\x94: \x91\x97\x90M = 1\x81"
         "A\x8e\xf3\x90M = 1\x81"
         "A\x91\xb9\x8e\xb8 = 0 (0% \x82\xcc\x91\xb9\x8e\xb8)\x81"
         "A\r\n"
         // ラウンド トリップの概算時間 (ミリ秒):
         "\x83\x89\x83"
         "E\x83\x93\x83h \x83g\x83\x8a\x83"
         "b\x83v\x82\xcc\x8aT\x8eZ\x8e\x9e\x8a\xd4 (\x83~\x83\x8a\x95"
         "b):\r\n"
         //     最小 = 23ms、最大 = 23ms、平均 = 23ms
         "    \x8d\xc5\x8f\xac = 23ms\x81"
         "A\x8d\xc5\x91\xe5 = 23ms\x81"
         "A\x95\xbd\x8b\xcf = 23ms\r\n"},
        {"Japanese destination host unreachable", 0, false, 0,
         "\r\n"
         // 192.168.1.10 に ping を送信しています 32 バイトのデータ:
         "192.168.1.10 \x82\xc9 ping \x82\xf0\x91\x97\x90M\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7 "
         "32 \x83o\x83"
         "C\x83g\x82\xcc\x83"
         "f\x81[\x83^:\r\n"
         // 192.168.1.5 からの応答: 宛先ホストに到達できません。
         "192.168.1.5 \x82\xa9\x82\xe7\x82\xcc\x89\x9e\x93\x9a: "
         "\x88\xb6\x90\xe6\x83z\x83X\x83g\x82\xc9\x93\x9e\x92"
         "B\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81"
         "B\r\n"
         "\r\n"
         // 192.168.1.10 の ping 統計:
         "192.168.1.10 \x82\xcc ping \x93\x9d\x8cv:\r\n"
         //     パケット数: 送信 = 1、受信 = 1、損失 = 0 (0% の損失)、
         "    \x83p\x83P\x83"
         "b\x83g\x90\x94: \x91\x97\x90M = 1\x81"
         "A\x8e\xf3\x90M = 1\x81"
         "A\x91\xb9\x8e\xb8 = 0 (0% \x82\xcc\x91\xb9\x8e\xb8)\x81"
         "A\r\n"},
        {"Japanese request timed out", 1, false, 0,
         "\r\n"
         // 192.168.1.10 に ping を送信しています 32 バイトのデータ:
         "192.168.1.10 \x82\xc9 ping \x82\xf0\x91\x97\x90M\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7 "
         "32 \x83o\x83"
         "C\x83g\x82\xcc\x83"
         "f\x81[\x83^:\r\n"
         // 要求がタイムアウトしました。
         "\x97v\x8b\x81\x82\xaa\x83^\x83"
         "C\x83\x80\x83"
         "A\x83"
         "E\x83g\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81"
         "B\r\n"
         "\r\n"
         // 192.168.1.10 の ping 統計:
         "192.168.1.10 \x82\xcc ping \x93\x9d\x8cv:\r\n"
         //     パケット数: 送信 = 1、受信 = 0、損失 = 1 (100% の損失)、
         "    \x83p\x83P\x83"
         "b\x83g\x90\x94: \x91\x97\x90M = 1\x81"
         "A\x8e\xf3\x90M = 0\x81"
         "A\x91\xb9\x8e\xb8 = 1 (100% \x82\xcc\x91\xb9\x8e\xb8)\x81"
         "A\r\n"},
        {"Japanese general failure", 1, false, 0,
         "\r\n"
         // 192.168.1.10 に ping を送信しています 32 バイトのデータ:
         "192.168.1.10 \x82\xc9 ping \x82\xf0\x91\x97\x90M\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7 "
         "32 \x83o\x83"
         "C\x83g\x82\xcc\x83"
         "f\x81[\x83^:\r\n"
         // 一般エラーです。
         "\x88\xea\x94\xca\x83G\x83\x89\x81[\x82\xc5\x82\xb7\x81"
         "B\r\n"
         "\r\n"
         // 192.168.1.10 の ping 統計:
         "192.168.1.10 \x82\xcc ping \x93\x9d\x8cv:\r\n"
         //     パケット数: 送信 = 1、受信 = 0、損失 = 1 (100% の損失)、
         "    \x83p\x83P\x83"
         "b\x83g\x90\x94: \x91\x97\x90M = 1\x81"
         "A\x8e\xf3\x90M = 0\x81"
         "A\x91\xb9\x8e\xb8 = 1 (100% \x82\xcc\x91\xb9\x8e\xb8)\x81"
         "A\r\n"},
        {"Japanese TTL expired in transit", 0, false, 0,
         "\r\n"
         // 8.8.8.8 に ping を送信しています 32 バイトのデータ:
         "8.8.8.8 \x82\xc9 ping \x82\xf0\x91\x97\x90M\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7 32 "
         "\x83o\x83"
         "C\x83g\x82\xcc\x83"
         "f\x81[\x83^:\r\n"
         // 10.0.0.1 からの応答: 転送中に TTL が期限切れになりました。
         "10.0.0.1 \x82\xa9\x82\xe7\x82\xcc\x89\x9e\x93\x9a: \x93]\x91\x97\x92\x86\x82\xc9 TTL "
         "\x82\xaa\x8a\xfa\x8c\xc0\x90\xd8\x82\xea\x82\xc9\x82\xc8\x82\xe8\x82\xdc\x82\xb5\x82\xbd"
         "\x81"
         "B\r\n"
         "\r\n"
         // 8.8.8.8 の ping 統計:
         "8.8.8.8 \x82\xcc ping \x93\x9d\x8cv:\r\n"
         //     パケット数: 送信 = 1、受信 = 1、損失 = 0 (0% の損失)、
         "    \x83p\x83P\x83"
         "b\x83g\x90\x94: \x91\x97\x90M = 1\x81"
         "A\x8e\xf3\x90M = 1\x81"
         "A\x91\xb9\x8e\xb8 = 0 (0% \x82\xcc\x91\xb9\x8e\xb8)\x81"
         "A\r\n"},
        {"Russian reply", 0, true, 23,
         "\r\n"
         // Обмен пакетами с 192.168.1.1 по с 32 байтами данных:
         "\x8e\xa1\xac\xa5\xad \xaf\xa0\xaa\xa5\xe2\xa0\xac\xa8 \xe1 192.168.1.1 \xaf\xae \xe1 32 "
         "\xa1\xa0\xa9\xe2\xa0\xac\xa8 \xa4\xa0\xad\xad\xeb\xe5:\r\n"
         // Ответ от 192.168.1.1: число байт=32 время=23мс TTL=117
         "\x8e\xe2\xa2\xa5\xe2 \xae\xe2 192.168.1.1: \xe7\xa8\xe1\xab\xae \xa1\xa0\xa9\xe2=32 "
         "\xa2\xe0\xa5\xac\xef=23\xac\xe1 TTL=117\r\n"
         "\r\n"
         // Статистика Ping для 192.168.1.1:
         "\x91\xe2\xa0\xe2\xa8\xe1\xe2\xa8\xaa\xa0 Ping \xa4\xab\xef 192.168.1.1:\r\n"
         //     Пакетов: отправлено = 1, получено = 1, потеряно = 0
         "    \x8f\xa0\xaa\xa5\xe2\xae\xa2: \xae\xe2\xaf\xe0\xa0\xa2\xab\xa5\xad\xae = 1, "
         "\xaf\xae\xab\xe3\xe7\xa5\xad\xae = 1, \xaf\xae\xe2\xa5\xe0\xef\xad\xae = 0\r\n"
         //     (0% потерь)
         "    (0% \xaf\xae\xe2\xa5\xe0\xec)\r\n"
         // Приблизительное время приема-передачи в мс:
         "\x8f\xe0\xa8\xa1\xab\xa8\xa7\xa8\xe2\xa5\xab\xec\xad\xae\xa5 \xa2\xe0\xa5\xac\xef "
         "\xaf\xe0\xa8\xa5\xac\xa0-\xaf\xa5\xe0\xa5\xa4\xa0\xe7\xa8 \xa2 \xac\xe1:\r\n"
         //     Минимальное = 23мсек, Максимальное = 23 мсек, Среднее = 23 мсек
         "    \x8c\xa8\xad\xa8\xac\xa0\xab\xec\xad\xae\xa5 = 23\xac\xe1\xa5\xaa, "
         "\x8c\xa0\xaa\xe1\xa8\xac\xa0\xab\xec\xad\xae\xa5 = 23 \xac\xe1\xa5\xaa, "
         "\x91\xe0\xa5\xa4\xad\xa5\xa5 = 23 \xac\xe1\xa5\xaa\r\n"},
        {"Russian reply under 1 ms", 0, true, 0.5,
         "\r\n"
         // Обмен пакетами с 127.0.0.1 по с 32 байтами данных:
         "\x8e\xa1\xac\xa5\xad \xaf\xa0\xaa\xa5\xe2\xa0\xac\xa8 \xe1 127.0.0.1 \xaf\xae \xe1 32 "
         "\xa1\xa0\xa9\xe2\xa0\xac\xa8 \xa4\xa0\xad\xad\xeb\xe5:\r\n"
         // Ответ от 127.0.0.1: число байт=32 время<1мс TTL=128
         "\x8e\xe2\xa2\xa5\xe2 \xae\xe2 127.0.0.1: \xe7\xa8\xe1\xab\xae \xa1\xa0\xa9\xe2=32 "
         "\xa2\xe0\xa5\xac\xef<1\xac\xe1 TTL=128\r\n"
         "\r\n"
         // Статистика Ping для 127.0.0.1:
         "\x91\xe2\xa0\xe2\xa8\xe1\xe2\xa8\xaa\xa0 Ping \xa4\xab\xef 127.0.0.1:\r\n"
         //     Пакетов: отправлено = 1, получено = 1, потеряно = 0
         "    \x8f\xa0\xaa\xa5\xe2\xae\xa2: \xae\xe2\xaf\xe0\xa0\xa2\xab\xa5\xad\xae = 1, "
         "\xaf\xae\xab\xe3\xe7\xa5\xad\xae = 1, \xaf\xae\xe2\xa5\xe0\xef\xad\xae = 0\r\n"
         //     (0% потерь)
         "    (0% \xaf\xae\xe2\xa5\xe0\xec)\r\n"
         // Приблизительное время приема-передачи в мс:
         "\x8f\xe0\xa8\xa1\xab\xa8\xa7\xa8\xe2\xa5\xab\xec\xad\xae\xa5 \xa2\xe0\xa5\xac\xef "
         "\xaf\xe0\xa8\xa5\xac\xa0-\xaf\xa5\xe0\xa5\xa4\xa0\xe7\xa8 \xa2 \xac\xe1:\r\n"
         //     Минимальное = 0мсек, Максимальное = 0 мсек, Среднее = 0 мсек
         "    \x8c\xa8\xad\xa8\xac\xa0\xab\xec\xad\xae\xa5 = 0\xac\xe1\xa5\xaa, "
         "\x8c\xa0\xaa\xe1\xa8\xac\xa0\xab\xec\xad\xae\xa5 = 0 \xac\xe1\xa5\xaa, "
         "\x91\xe0\xa5\xa4\xad\xa5\xa5 = 0 \xac\xe1\xa5\xaa\r\n"},
        {"Russian IPv6 reply", 0, true, 23,
         "\r\n"
         // Обмен пакетами с 2001:db8::1 по с 32 байтами данных:
         "\x8e\xa1\xac\xa5\xad \xaf\xa0\xaa\xa5\xe2\xa0\xac\xa8 \xe1 2001:db8::1 \xaf\xae \xe1 32 "
         "\xa1\xa0\xa9\xe2\xa0\xac\xa8 \xa4\xa0\xad\xad\xeb\xe5:\r\n"
         // Ответ от 2001:db8::1: время=23мс
         "\x8e\xe2\xa2\xa5\xe2 \xae\xe2 2001:db8::1: \xa2\xe0\xa5\xac\xef=23\xac\xe1 \r\n"
         "\r\n"
         // Статистика Ping для 2001:db8::1:
         "\x91\xe2\xa0\xe2\xa8\xe1\xe2\xa8\xaa\xa0 Ping \xa4\xab\xef 2001:db8::1:\r\n"
         //     Пакетов: отправлено = 1, получено = 1, потеряно = 0
         "    \x8f\xa0\xaa\xa5\xe2\xae\xa2: \xae\xe2\xaf\xe0\xa0\xa2\xab\xa5\xad\xae = 1, "
         "\xaf\xae\xab\xe3\xe7\xa5\xad\xae = 1, \xaf\xae\xe2\xa5\xe0\xef\xad\xae = 0\r\n"
         //     (0% потерь)
         "    (0% \xaf\xae\xe2\xa5\xe0\xec)\r\n"
         // Приблизительное время приема-передачи в мс:
         "\x8f\xe0\xa8\xa1\xab\xa8\xa7\xa8\xe2\xa5\xab\xec\xad\xae\xa5 \xa2\xe0\xa5\xac\xef "
         "\xaf\xe0\xa8\xa5\xac\xa0-\xaf\xa5\xe0\xa5\xa4\xa0\xe7\xa8 \xa2 \xac\xe1:\r\n"
         //     Минимальное = 23мсек, Максимальное = 23 мсек, Среднее = 23 мсек
         "    \x8c\xa8\xad\xa8\xac\xa0\xab\xec\xad\xae\xa5 = 23\xac\xe1\xa5\xaa, "
         "\x8c\xa0\xaa\xe1\xa8\xac\xa0\xab\xec\xad\xae\xa5 = 23 \xac\xe1\xa5\xaa, "
         "\x91\xe0\xa5\xa4\xad\xa5\xa5 = 23 \xac\xe1\xa5\xaa\r\n"},
        {"Russian destination host unreachable", 0, false, 0,
         "\r\n"
         // Обмен пакетами с 192.168.1.10 по с 32 байтами данных:
         "\x8e\xa1\xac\xa5\xad \xaf\xa0\xaa\xa5\xe2\xa0\xac\xa8 \xe1 192.168.1.10 \xaf\xae \xe1 32 "
         "\xa1\xa0\xa9\xe2\xa0\xac\xa8 \xa4\xa0\xad\xad\xeb\xe5:\r\n"
         // Ответ от 192.168.1.5: Заданный узел недоступен.
         "\x8e\xe2\xa2\xa5\xe2 \xae\xe2 192.168.1.5: \x87\xa0\xa4\xa0\xad\xad\xeb\xa9 "
         "\xe3\xa7\xa5\xab \xad\xa5\xa4\xae\xe1\xe2\xe3\xaf\xa5\xad.\r\n"
         "\r\n"
         // Статистика Ping для 192.168.1.10:
         "\x91\xe2\xa0\xe2\xa8\xe1\xe2\xa8\xaa\xa0 Ping \xa4\xab\xef 192.168.1.10:\r\n"
         //     Пакетов: отправлено = 1, получено = 1, потеряно = 0
         "    \x8f\xa0\xaa\xa5\xe2\xae\xa2: \xae\xe2\xaf\xe0\xa0\xa2\xab\xa5\xad\xae = 1, "
         "\xaf\xae\xab\xe3\xe7\xa5\xad\xae = 1, \xaf\xae\xe2\xa5\xe0\xef\xad\xae = 0\r\n"
         //     (0% потерь)
         "    (0% \xaf\xae\xe2\xa5\xe0\xec)\r\n"},
        {"Russian request timed out", 1, false, 0,
         "\r\n"
         // Обмен пакетами с 192.168.1.10 по с 32 байтами данных:
         "\x8e\xa1\xac\xa5\xad \xaf\xa0\xaa\xa5\xe2\xa0\xac\xa8 \xe1 192.168.1.10 \xaf\xae \xe1 32 "
         "\xa1\xa0\xa9\xe2\xa0\xac\xa8 \xa4\xa0\xad\xad\xeb\xe5:\r\n"
         // Превышен интервал ожидания для запроса.
         "\x8f\xe0\xa5\xa2\xeb\xe8\xa5\xad \xa8\xad\xe2\xa5\xe0\xa2\xa0\xab "
         "\xae\xa6\xa8\xa4\xa0\xad\xa8\xef \xa4\xab\xef \xa7\xa0\xaf\xe0\xae\xe1\xa0.\r\n"
         "\r\n"
         // Статистика Ping для 192.168.1.10:
         "\x91\xe2\xa0\xe2\xa8\xe1\xe2\xa8\xaa\xa0 Ping \xa4\xab\xef 192.168.1.10:\r\n"
         //     Пакетов: отправлено = 1, получено = 0, потеряно = 1
         "    \x8f\xa0\xaa\xa5\xe2\xae\xa2: \xae\xe2\xaf\xe0\xa0\xa2\xab\xa5\xad\xae = 1, "
         "\xaf\xae\xab\xe3\xe7\xa5\xad\xae = 0, \xaf\xae\xe2\xa5\xe0\xef\xad\xae = 1\r\n"
         //     (100% потерь)
         "    (100% \xaf\xae\xe2\xa5\xe0\xec)\r\n"},
        {"Russian general failure", 1, false, 0,
         "\r\n"
         // Обмен пакетами с 192.168.1.10 по с 32 байтами данных:
         "\x8e\xa1\xac\xa5\xad \xaf\xa0\xaa\xa5\xe2\xa0\xac\xa8 \xe1 192.168.1.10 \xaf\xae \xe1 32 "
         "\xa1\xa0\xa9\xe2\xa0\xac\xa8 \xa4\xa0\xad\xad\xeb\xe5:\r\n"
         // Общий сбой.
         "\x8e\xa1\xe9\xa8\xa9 \xe1\xa1\xae\xa9.\r\n"
         "\r\n"
         // Статистика Ping для 192.168.1.10:
         "\x91\xe2\xa0\xe2\xa8\xe1\xe2\xa8\xaa\xa0 Ping \xa4\xab\xef 192.168.1.10:\r\n"
         //     Пакетов: отправлено = 1, получено = 0, потеряно = 1
         "    \x8f\xa0\xaa\xa5\xe2\xae\xa2: \xae\xe2\xaf\xe0\xa0\xa2\xab\xa5\xad\xae = 1, "
         "\xaf\xae\xab\xe3\xe7\xa5\xad\xae = 0, \xaf\xae\xe2\xa5\xe0\xef\xad\xae = 1\r\n"
         //     (100% потерь)
         "    (100% \xaf\xae\xe2\xa5\xe0\xec)\r\n"},
        {"Russian TTL expired in transit", 0, false, 0,
         "\r\n"
         // Обмен пакетами с 8.8.8.8 по с 32 байтами данных:
         "\x8e\xa1\xac\xa5\xad \xaf\xa0\xaa\xa5\xe2\xa0\xac\xa8 \xe1 8.8.8.8 \xaf\xae \xe1 32 "
         "\xa1\xa0\xa9\xe2\xa0\xac\xa8 \xa4\xa0\xad\xad\xeb\xe5:\r\n"
         // Ответ от 10.0.0.1: Превышен срок жизни (TTL) при передаче пакета.
         "\x8e\xe2\xa2\xa5\xe2 \xae\xe2 10.0.0.1: \x8f\xe0\xa5\xa2\xeb\xe8\xa5\xad "
         "\xe1\xe0\xae\xaa \xa6\xa8\xa7\xad\xa8 (TTL) \xaf\xe0\xa8 "
         "\xaf\xa5\xe0\xa5\xa4\xa0\xe7\xa5 \xaf\xa0\xaa\xa5\xe2\xa0.\r\n"
         "\r\n"
         // Статистика Ping для 8.8.8.8:
         "\x91\xe2\xa0\xe2\xa8\xe1\xe2\xa8\xaa\xa0 Ping \xa4\xab\xef 8.8.8.8:\r\n"
         //     Пакетов: отправлено = 1, получено = 1, потеряно = 0
         "    \x8f\xa0\xaa\xa5\xe2\xae\xa2: \xae\xe2\xaf\xe0\xa0\xa2\xab\xa5\xad\xae = 1, "
         "\xaf\xae\xab\xe3\xe7\xa5\xad\xae = 1, \xaf\xae\xe2\xa5\xe0\xef\xad\xae = 0\r\n"
         //     (0% потерь)
         "    (0% \xaf\xae\xe2\xa5\xe0\xec)\r\n"},
    };
    return outputs;
}

inline const std::vector<PingOutput>& iputils_ping_outputs() {
    static const std::vector<PingOutput> outputs{
        {"reply", 0, true, 0.045,
         "PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n"
         "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.045 ms\n"
         "\n"
         "--- 127.0.0.1 ping statistics ---\n"
         "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n"
         "rtt min/avg/max/mdev = 0.045/0.045/0.045/0.000 ms\n"},
        {"IPv6 reply", 0, true, 23.4,
         "PING 2001:db8::1(2001:db8::1) 56 data bytes\n"
         "64 bytes from 2001:db8::1: icmp_seq=1 ttl=57 time=23.4 ms\n"
         "\n"
         "--- 2001:db8::1 ping statistics ---\n"
         "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n"
         "rtt min/avg/max/mdev = 23.400/23.400/23.400/0.000 ms\n"},
        {"slow reply", 0, true, 1023,
         "PING 192.168.1.1 (192.168.1.1) 56(84) bytes of data.\n"
         "64 bytes from 192.168.1.1: icmp_seq=1 ttl=64 time=1023 ms\n"
         "\n"
         "--- 192.168.1.1 ping statistics ---\n"
         "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n"
         "rtt min/avg/max/mdev = 1023.120/1023.120/1023.120/0.000 ms\n"},
        {"destination host unreachable", 1, false, 0,
         "PING 192.168.1.10 (192.168.1.10) 56(84) bytes of data.\n"
         "From 192.168.1.5 icmp_seq=1 Destination Host Unreachable\n"
         "\n"
         "--- 192.168.1.10 ping statistics ---\n"
         "1 packets transmitted, 0 received, +1 errors, 100% packet loss, time 0ms\n"
         "\n"},
        {"time to live exceeded", 1, false, 0,
         "PING 8.8.8.8 (8.8.8.8) 56(84) bytes of data.\n"
         "From 10.0.0.1 icmp_seq=1 Time to live exceeded\n"
         "\n"
         "--- 8.8.8.8 ping statistics ---\n"
         "1 packets transmitted, 0 received, +1 errors, 100% packet loss, time 0ms\n"
         "\n"},
        {"no answer", 1, false, 0,
         "PING 192.168.1.10 (192.168.1.10) 56(84) bytes of data.\n"
         "\n"
         "--- 192.168.1.10 ping statistics ---\n"
         "1 packets transmitted, 0 received, 100% packet loss, time 0ms\n"
         "\n"},
    };
    return outputs;
}

// Each output read as the list says: whether a reply came, and its time.
inline void expect_read_as_listed(const std::vector<PingOutput>& outputs) {
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.name);
        const PingReply reply = read_ping_output(o.out);
        EXPECT_EQ(reply.replied, o.replied);
        EXPECT_DOUBLE_EQ(reply.latency_ms, o.latency_ms);
    }
}

}  // namespace hostlark::testing
